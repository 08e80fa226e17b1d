// The edge between the document's byte strings (paths and lines as the file
// system holds them) and Qt's text, in the locale's file-name encoding.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>
#include <string_view>

namespace provendex {

// Bytes that are not valid in the encoding show as replacement characters;
// the bytes themselves stay as they were in the document.
inline QString FromBytes(std::string_view bytes) {
  return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

inline std::string ToBytes(const QString& text) { return QFile::encodeName(text).toStdString(); }

}  // namespace provendex
