// The Help and About windows, the compiled-in resources and the version
// record, driven without a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "about_form.h"
#include "help_form.h"
#include "resources.h"
#include "version_record.h"
#include "version_record_format.h"

namespace {

using provendex::BuildVersionRecord;
using provendex::VersionInfo;
using provendex::VersionTable;
namespace layout = provendex::version_record;

// The RFC 1321 test string "abc" and its digest.
constexpr char kAbcDigest[] = "900150983cd24fb0d6963f7d28e17f72";

// Made at run time, like the reader's, so that this file adds no copy of it.
std::string PlainMagic() {
  char header[layout::kHeaderSize];
  // An empty body is enough here, because all that follows the magic in the header is dropped on
  // return.
  layout::WriteHeader("", header);
  // The length is given explicitly so that a zero byte within the magic could not end the string
  // early.
  return std::string(header, layout::kMagicSize);
}

// Bytes that cannot hold the magic (no 0x89 in them), like code around a record.
std::string Filler(std::size_t size, unsigned seed) {
  // A fixed seed gives the same bytes on every run and platform, as the standard defines this
  // generator's sequence, so a failing case can be repeated. Different seeds keep the filler
  // before and after a record from being alike.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (auto& byte : bytes) {
    byte = static_cast<char>(random() & 0xFF);
    // The cast matters where char is signed: there the byte 0x89 is negative and would never equal
    // the integer 0x89.
    if (static_cast<unsigned char>(byte) == 0x89) byte = 0x42;
  }
  return bytes;
}

// Scratch files for one test, held in a temporary directory that goes away with this object, so
// paths it returned must not be used after it.
class TempFiles {
 public:
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.filePath(QString::fromStdString(name)).toStdString();
    // The stream is a temporary, closed at the end of this statement, so the bytes are written out
    // before the path is handed back. Truncating lets a test reuse one name without leftovers from
    // longer earlier content.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }
  // Names a file without creating it, which is how tests get a path to a missing one.
  std::string Path(const std::string& name) const {
    return dir_.filePath(QString::fromStdString(name)).toStdString();
  }

 private:
  QTemporaryDir dir_;
};

VersionTable Table(std::string language, std::vector<std::pair<std::string, std::string>> entries) {
  return VersionTable{std::move(language), std::move(entries)};
}

// One row of the table: `bytes` is the content of a whole program file and `label` the exact text
// expected for it.
struct VersionCase {
  const char* name;
  std::string bytes;
  const char* label;
};

// Puts the record at offset 3000 with filler on both sides, so it has to be searched for rather
// than read from the start or the end of the file.
std::string Wrapped(const std::string& record) {
  return Filler(3000, 1) + record + Filler(5000, 2);
}

// The labels tell two outcomes apart. "v ?" means a valid record was found but gave no version;
// "v1.0" means no valid record was found. The US table is consulted when the UK table is absent or
// has no FileVersion entry, but an entry that is present and empty counts as an answer and gives
// "v ?".
std::vector<VersionCase> VersionCases() {
  const std::string uk = BuildVersionRecord(
      {{Table("080904E4", {{"ProductName", "Provendex"}, {"FileVersion", "1.0.0.20"}})}});
  std::string badChecksum = uk;
  // A single flipped bit behind the magic: the magic still matches, yet the record must be
  // rejected as a whole, giving "v1.0" rather than "v ?".
  badChecksum[layout::kMagicSize + 4] ^= 0x01;
  // In its case this goes last, without Wrapped(): filler behind it would stand in for the five
  // missing bytes, and the checksum would be tested instead of the length.
  const std::string cutShort = uk.substr(0, uk.size() - 5);  // its length field runs past the end

  return {
      {"UK table", Wrapped(uk), "v 1.0.0.20"},
      {"only the US table",
       Wrapped(BuildVersionRecord({{Table("040904E4", {{"FileVersion", "2.5.1.7"}})}})), "v 2.5.1.7"},
      {"UK table wins over US",
       Wrapped(BuildVersionRecord({{Table("040904E4", {{"FileVersion", "9.9"}}),
                                    Table("080904E4", {{"FileVersion", "1.1"}})}})),
       "v 1.1"},
      {"UK table without FileVersion falls back to US",
       Wrapped(BuildVersionRecord({{Table("080904E4", {{"ProductName", "Provendex"}}),
                                    Table("040904E4", {{"FileVersion", "3.0"}})}})),
       "v 3.0"},
      {"empty FileVersion",
       Wrapped(BuildVersionRecord({{Table("080904E4", {{"FileVersion", ""}})}})), "v ?"},
      {"empty UK FileVersion does not fall back",
       Wrapped(BuildVersionRecord({{Table("080904E4", {{"FileVersion", ""}}),
                                    Table("040904E4", {{"FileVersion", "3.0"}})}})),
       "v ?"},
      {"record without FileVersion",
       Wrapped(BuildVersionRecord({{Table("080904E4", {{"ProductName", "Provendex"}})}})), "v ?"},
      {"FileVersion only in another language",
       Wrapped(BuildVersionRecord({{Table("040704B0", {{"FileVersion", "1.0"}})}})), "v ?"},
      {"record with no tables", Wrapped(BuildVersionRecord({})), "v ?"},
      {"no record", Filler(20000, 3), "v1.0"},
      {"empty file", "", "v1.0"},
      {"checksum does not match", Wrapped(badChecksum), "v1.0"},
      {"record cut short by the end of the file", Filler(100, 4) + cutShort, "v1.0"},
      {"stray magic before the record",
       Filler(100, 5) + PlainMagic() + Filler(200, 6) + uk + Filler(100, 7), "v 1.0.0.20"},
  };
}

// Sends each case through three routes that must agree: the bytes in memory, the same bytes read
// from a file, and the label the About window shows for that file. The file is rewritten under one
// name for each case, so nothing may be remembered by path.
TEST(VersionRecord, LabelFromBytesFileAndAboutWindow) {
  TempFiles files;
  for (const auto& c : VersionCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(provendex::VersionLabelTextFromBytes(c.bytes), c.label);
    const std::string path = files.Write("program", c.bytes);
    EXPECT_EQ(provendex::VersionLabelText(path), c.label);
    const TAboutForm about(nullptr, path);
    EXPECT_EQ(about.versionText().toStdString(), c.label);
  }
}

// A missing file, an empty path and a folder in place of a file all give the label of a file
// without a record, not an error.
TEST(VersionRecord, FileThatCannotBeReadHasNoVersion) {
  TempFiles files;
  EXPECT_EQ(provendex::VersionLabelText(files.Path("missing")), "v1.0");
  EXPECT_EQ(provendex::VersionLabelText(""), "v1.0");
  QTemporaryDir folder;
  EXPECT_EQ(provendex::VersionLabelText(folder.path().toStdString()), "v1.0");
}

// The file is read in 64 KiB chunks: a record must be found wherever it lies
// relative to a chunk's end, including at the very end of the file.
TEST(VersionRecord, FoundAcrossChunkBoundaries) {
  const std::string record =
      BuildVersionRecord({{Table("080904E4", {{"FileVersion", "4.3.2.1"}})}});
  // Has to equal the chunk size of the reader. With another value the test would still pass, but
  // the offsets below would no longer fall on the reader's boundaries.
  constexpr std::size_t kChunk = 64 * 1024;
  const std::size_t size = 5 * kChunk;
  TempFiles files;
  // With a chunk of 65,536 bytes, offset 65,535 leaves one byte of the record in the first chunk.
  // Subtracting kHeaderSize ends the header exactly at the boundary, and half the record's size
  // splits the record in the middle. The offset with kMaxBodySize is where a record of the largest
  // size would just fit before the second boundary. The last one ends the record on the file's
  // final byte.
  for (const std::size_t offset :
       {std::size_t{0}, kChunk - 1, kChunk - layout::kHeaderSize, kChunk - record.size() / 2,
        kChunk, 2 * kChunk - layout::kHeaderSize - layout::kMaxBodySize, 3 * kChunk + 7,
        size - record.size()}) {
    SCOPED_TRACE(offset);
    std::string bytes = Filler(size, 8);
    // Replaces as many bytes as it inserts, so the record overwrites filler and the file stays
    // five chunks long.
    bytes.replace(offset, record.size(), record);
    bytes.resize(size);
    EXPECT_EQ(provendex::VersionLabelText(files.Write("program", bytes)), "v 4.3.2.1");
  }
}

// The value "a=b" shows that an equals sign inside a value survives the round trip. Comments is
// present in the first table and absent from the second, so the last query proves that a lookup
// stays within the table asked for and reports a missing name as nullopt, not as an empty string.
TEST(VersionRecord, BuildThenFindGivesTheTablesBack) {
  const VersionInfo info{{Table("080904E4", {{"FileVersion", "1.0"}, {"Comments", "a=b"}}),
                          Table("040904E4", {{"FileVersion", "2.0"}})}};
  const auto found = provendex::FindVersionRecord(BuildVersionRecord(info));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->Query("080904E4", "Comments"), "a=b");
  EXPECT_EQ(found->Query("040904E4", "FileVersion"), "2.0");
  EXPECT_EQ(found->Query("040904E4", "Comments"), std::nullopt);
}

// The record compiled into this executable by provendex_embed_version, read
// back from the running file, and the only copy of the magic in it.
TEST(VersionRecord, EmbeddedRecordOfTheRunningExecutable) {
  const std::string self = QCoreApplication::applicationFilePath().toStdString();
  // The two literals are joined by the compiler, so PROVENDEX_VERSION must be defined as a quoted
  // string.
  EXPECT_EQ(provendex::VersionLabelText(self), "v " PROVENDEX_VERSION);

  std::ifstream in(self, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(bytes.empty());
  const std::string magic = PlainMagic();
  int copies = 0;
  // Resumes one byte after each match, so even overlapping copies would be counted. A literal of
  // the magic anywhere in the linked code could raise the count and fail the test.
  for (auto at = bytes.find(magic); at != std::string::npos; at = bytes.find(magic, at + 1))
    ++copies;
  EXPECT_EQ(copies, 1);
}

// The digest is already there before the window is first shown, so it is taken during
// construction. Showing the window again must not read the file anew.
TEST(AboutForm, DigestOfTheGivenFileTakenOnce) {
  TempFiles files;
  const std::string path = files.Write("program", "abc");
  TAboutForm about(nullptr, path);
  const QString expected = QStringLiteral("Tool digest is: ") + QLatin1String(kAbcDigest);
  EXPECT_EQ(about.digestText(), expected);

  // Same path, other content: a digest taken again from here on would differ from `expected`.
  files.Write("program", "changed after the window was made");
  about.show();
  about.hide();
  about.show();
  EXPECT_EQ(about.digestText(), expected);
}

// An unreadable file does not stop the window from being made; the digest line carries an error
// text and the version falls back to "v1.0".
TEST(AboutForm, DigestErrorForAFileThatCannotBeRead) {
  TempFiles files;
  const TAboutForm about(nullptr, files.Path("missing"));
  EXPECT_EQ(about.digestText(), QStringLiteral("There was an error calculating the digest"));
  EXPECT_EQ(about.versionText(), QStringLiteral("v1.0"));
}

TEST(AboutForm, WholeDigestLineFitsItsLabel) {
  TempFiles files;
  const TAboutForm about(nullptr, files.Write("program", "abc"));
  const auto* label = about.findChild<QLabel*>(QStringLiteral("DigestLbl"));
  ASSERT_NE(label, nullptr);
  // Measures with the label's own font, so a change of font, prefix text or label size that would
  // clip the line fails here.
  const QFontMetrics metrics(label->font());
  EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width());
  EXPECT_GE(label->height(), metrics.height());
}

TEST(AboutForm, LogoIsACopyOfTheSplashPicture) {
  TempFiles files;
  const std::string path = files.Write("program", "abc");
  const QPixmap splash = provendex::SplashPicture();
  // Stops the test if the picture did not load; otherwise two empty images could compare equal
  // below.
  ASSERT_EQ(splash.size(), QSize(300, 150));

  const TAboutForm withSplash(&splash, path);
  EXPECT_TRUE(withSplash.hasLogo());
  // Compared as images because QPixmap has no equality operator.
  EXPECT_EQ(withSplash.logo().toImage(), splash.toImage());

  const TAboutForm withoutSplash(nullptr, path);
  EXPECT_FALSE(withoutSplash.hasLogo());

  // A pointer to a null pixmap must behave like no pointer at all: no logo.
  const QPixmap empty;
  const TAboutForm withEmptyPicture(&empty, path);
  EXPECT_FALSE(withEmptyPicture.hasLogo());
}

TEST(AboutForm, DesignAndOkButton) {
  TempFiles files;
  TAboutForm about(nullptr, files.Write("program", "abc"));
  EXPECT_EQ(about.windowTitle(), QStringLiteral("About Provendex"));
  EXPECT_EQ(about.size(), QSize(329, 243));
  EXPECT_NE(about.minimumSize(), about.maximumSize());  // resizable
  auto* ok = about.findChild<QPushButton*>(QStringLiteral("OkBtn"));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), QStringLiteral("&OK"));
  EXPECT_TRUE(ok->isDefault());
  about.show();
  // Esc goes first and rejects the dialog, so the Accepted result checked at the end can come only
  // from the OK click.
  QTest::keyClick(&about, Qt::Key_Escape);
  EXPECT_FALSE(about.isVisible());
  about.show();
  ok->click();
  EXPECT_FALSE(about.isVisible());
  EXPECT_EQ(about.result(), QDialog::Accepted);
}

TEST(HelpForm, CaptionAndFixedSize) {
  THelpForm help;
  EXPECT_EQ(help.windowTitle(), QStringLiteral("Help for Provendex"));
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
  EXPECT_EQ(help.minimumSize(), QSize(439, 326));
  EXPECT_EQ(help.maximumSize(), QSize(439, 326));
  EXPECT_FALSE(help.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(help.windowFlags() & Qt::WindowMaximizeButtonHint);
  const auto* panel = help.findChild<QWidget*>(QStringLiteral("ButtonPanel"));
  ASSERT_NE(panel, nullptr);
  // Shown before measuring, because Qt settles the layout of a hidden window when it is first
  // shown.
  help.show();
  EXPECT_EQ(panel->height(), 41);
  EXPECT_EQ(panel->width(), 439);
}

// A window manager may minimise the Help window although its border offers
// no minimise, and its owner with it: both come back at once.
TEST(HelpForm, MinimisedItComesBackWithTheWindowItBelongsTo) {
  // Declared before the Help window so that it is destroyed after it; the dialog holds a pointer
  // to its owner.
  QWidget owner;
  owner.show();
  THelpForm help(&owner);
  help.show();
  // As a window manager minimises a dialog: the whole group of windows.
  owner.setWindowState(Qt::WindowMinimized);
  help.setWindowState(Qt::WindowMinimized);
  // Restoring takes turns of the event loop. The loop ends as soon as both windows are back, and
  // its limit of 100 turns makes a window that stays minimised a failure instead of a hang.
  for (int turn = 0; turn < 100 && (help.isMinimized() || owner.isMinimized()); ++turn)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_FALSE(help.isMinimized());
  EXPECT_FALSE(owner.isMinimized());
  EXPECT_TRUE(help.isVisible());
}

// Centred on the screen, not over the window that owns it.
TEST(HelpForm, OpensCentredOnTheScreen) {
  QWidget owner;
  // The owner sits in the corner with its centre near (100, 50), so a dialog centred over it would
  // miss the centre of an ordinary screen by far more than the tolerance below.
  owner.setGeometry(0, 0, 200, 100);
  owner.show();
  THelpForm help(&owner);
  help.show();
  // The tolerance applies to the sum of both distances: an offset of (5, -3) gives 8 and passes,
  // (5, -4) gives 9 and fails.
  const QPoint offset = help.frameGeometry().center() -
                        help.screen()->availableGeometry().center();
  // A few pixels of window frame are not known before the window is first shown.
  EXPECT_LE(offset.manhattanLength(), 8) << offset.x() << ", " << offset.y();
}

// The four sections, in order, each under a bold heading larger than the text.
TEST(HelpForm, DocumentHasItsFourFormattedSections) {
  THelpForm help;
  const auto* view = help.findChild<QTextBrowser*>(QStringLiteral("HelpText"));
  ASSERT_NE(view, nullptr);
  QStringList headings;
  int paragraphs = 0;
  for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
    const QString text = block.text().trimmed();
    // An empty block has no fragment to take a format from, so it must be skipped before the next
    // line.
    if (text.isEmpty()) continue;
    // The first fragment stands for the whole block; formatting that changes later within a
    // paragraph is not looked at.
    const QTextCharFormat format = block.begin().fragment().charFormat();
    if (block.blockFormat().headingLevel() > 0) {
      headings << text;
      EXPECT_EQ(format.fontWeight(), QFont::Bold) << text.toStdString();
      EXPECT_EQ(format.fontPointSize(), 14.0) << text.toStdString();
    } else {
      ++paragraphs;
      EXPECT_EQ(format.fontWeight(), QFont::Normal) << text.toStdString();
      EXPECT_LT(format.fontPointSize(), 14.0) << text.toStdString();
    }
  }
  // List equality also fixes the order, and a further heading would fail it.
  EXPECT_EQ(headings, QStringList({"Overview", "Using Provendex", "Using MD5 files", "Credits"}));
  EXPECT_GE(paragraphs, 4);
  EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(view->lineWrapMode(), QTextEdit::WidgetWidth);
}

TEST(HelpForm, CloseButtonHasFocusAndEnterOrEscCloses) {
  THelpForm help;
  auto* close = help.findChild<QPushButton*>(QStringLiteral("CloseBtn"));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text(), QStringLiteral("&Close"));
  EXPECT_EQ(close->size(), QSize(75, 25));
  EXPECT_TRUE(close->isDefault());

  const struct {
    Qt::Key key;
    QDialog::DialogCode result;
  } keys[] = {{Qt::Key_Return, QDialog::Accepted},
              {Qt::Key_Enter, QDialog::Accepted},
              {Qt::Key_Escape, QDialog::Rejected}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    // -1 is neither Accepted nor Rejected, so the result of the previous key cannot pass for that
    // of this one.
    help.setResult(-1);
    help.show();
    ASSERT_TRUE(help.isVisible());
    // Checked on every pass, so the button must have the focus again each time the window is
    // reopened.
    EXPECT_EQ(help.focusWidget(), close);
    // The key goes to the dialog, not to the button, so Return and Enter work through the default
    // button and Esc through the dialog's own reject.
    QTest::keyClick(&help, k.key);
    EXPECT_FALSE(help.isVisible());
    EXPECT_EQ(help.result(), k.result);
  }
}

TEST(Resources, ProgramIconInBothSizes) {
  const QIcon icon = provendex::ProgramIcon();
  // The comparison includes the order, so the 48-pixel size has to come first.
  EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(48, 48), QSize(256, 256)}));
  EXPECT_FALSE(icon.pixmap(48, 48).isNull());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Must come before the QApplication, whose constructor picks the platform plugin. A value
  // already set in the environment is kept, so the tests can also be run on a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Outlives all tests: the widgets and pixmaps need it, and applicationFilePath() relies on it.
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
