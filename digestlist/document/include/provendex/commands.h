// The commands of the main window, free of any widget: each takes the
// document (and through it the front end for its boxes and dialogs). The
// window's menu handlers call these; so do the tests.
#pragma once

#include <string>

#include "provendex/digest_document.h"

namespace provendex::commands {

// File menu.
void Open(DigestDocument& doc);                     // "Clear the list?", then OpenDigestFile
void OpenList(DigestDocument& doc, const std::string& path);  // Open, the file already chosen
void OpenWithoutProcessing(DigestDocument& doc);    // the same with OpenDigestFileLessProcessing
void Save(DigestDocument& doc);                     // to CurrentFile; Save As when there is none
void SaveAs(DigestDocument& doc);
void CloseFile(DigestDocument& doc);

// List menu.
void AddMd5File(DigestDocument& doc);               // digests a chosen list file as a file
void RemoveAll(DigestDocument& doc);                // asks first
void ClearAllMarkers(DigestDocument& doc);
void ForceUpdate(DigestDocument& doc);              // whole list, update mode on
void Recalculate(DigestDocument& doc);              // whole list, update mode off
void CalculateListDigest(DigestDocument& doc);

// The pop-up menu: each works on the selected lines and does nothing when
// none is selected.
void RemoveSelected(DigestDocument& doc);
void ClearSelectedMarkers(DigestDocument& doc);
void ForceUpdateSelected(DigestDocument& doc);
void RecalculateSelected(DigestDocument& doc);

// Reads the list at `path` with processing, as Open does once the list is
// cleared or kept, and says in one information box when its collection
// could not be reached (none of its files found, their folder absent or
// empty: a disk not mounted). The lines stay as the read left them.
void CheckListFile(DigestDocument& doc, const std::string& path, bool updateMode = false);

// A dropped name: a ".md5" list is opened unless a Ctrl key is held; anything
// else is processed. `extension` is split as the drop target splits it.
void DropFile(DigestDocument& doc, const std::string& fileWithPath,
              const std::string& extension, bool ctrlKeyDown);

}  // namespace provendex::commands
