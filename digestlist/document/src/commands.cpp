// The commands of the main window's menus, pop-up menu and drops, without
// the window: it only has to call these.

#include "provendex/commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "provendex/collection_reach.h"
#include "provendex/file_digest.h"
#include "save_failure_text.h"
#include "provendex/text_case.h"

namespace provendex::commands {
namespace {

// Every temporary number from 1 to 65535 once.
constexpr unsigned kTemporaryNameTries = 65535;

// Offers to empty a non-empty list, then deselects every line before a read.
void PrepareForRead(DigestDocument& doc) {
  if (doc.Count() > 0 &&
      doc.Asker().QuestionBox("Clear the list?", doc.ApplicationTitle(), /*questionIcon=*/true)) {
    doc.Clear();
  }
  doc.DeselectAll();
}

void ReportSaveFailure(DigestDocument& doc, const std::string& path) {
  doc.Report().listSaveFailures++;
  doc.Front().InformationBox(SaveFailureText(path, doc), doc.ApplicationTitle());
  doc.SetStatusText("Error saving: " + path);
}

// Creates a new, empty "TMP<n>.$$$" in the working directory, skipping every
// name that exists already or appears while it is tried. Nothing when no name
// can be made (the folder takes no new file, or every number is in use).
std::optional<std::string> ReserveTemporaryName(DigestDocument& doc) {
  for (unsigned tries = 0; tries < kTemporaryNameTries; ++tries) {
    std::string name = "TMP" + std::to_string(doc.NextTemporaryNumber()) + ".$$$";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // Writable by its owner whatever the umask (0222 would make it
      // read-only, and the save would refuse it); read by no one else.
      const bool writable = ::fchmod(fd, 0600) == 0;
      ::close(fd);
      if (writable) return name;
      ::unlink(name.c_str());
      return std::nullopt;
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// Processes one named file or folder: a file is counted and announced
// first, so that its digest is taken as the files of a folder are, with
// progress and Cancel while a large one is read.
void ProcessNamedFile(DigestDocument& doc, const std::string& path) {
  doc.ExpectFiles({path});
  doc.ProcessFile(path, "", /*updateMode=*/false);
}

void ReprocessSelected(DigestDocument& doc, bool updateMode, const char* finishedText) {
  if (doc.SelectedCount() == 0) return;
  // One piece of work whose total is the selected digest lines.
  std::vector<std::string> paths;
  for (int index = 0; index < doc.Count(); ++index) {
    if (doc.Selected(index) && !IsCommentLine(doc.Line(index))) paths.emplace_back(LinePath(doc.Line(index)));
  }
  doc.ExpectFiles(std::move(paths));
  // The count is read anew at every step: reprocessing can append lines.
  for (int index = 0; index < doc.Count() && !doc.CancelRequested(); ++index) {
    if (doc.Selected(index)) doc.ReprocessEntry(index, updateMode);
  }
  doc.SetStatusText(finishedText);  // the end of a cancelled run says "Cancelled"
}

}  // namespace

void Open(DigestDocument& doc) {
  const std::optional<std::string> path = doc.Asker().ChooseFileToOpen();
  if (path) OpenList(doc, *path);
}

void OpenList(DigestDocument& doc, const std::string& path) {
  PrepareForRead(doc);
  CheckListFile(doc, path);
}

void CheckListFile(DigestDocument& doc, const std::string& path, bool updateMode) {
  const CheckReportMark before = MarkOf(doc.CheckReportOfWork());
  doc.OpenDigestFile(path, updateMode);
  // Where the list's names are relative to: the folder every list's names
  // resolve against, or the list's own.
  std::string namesFolder = doc.Settings().listBaseFolder;
  if (namesFolder.empty()) namesFolder = DirectoryPart(path, doc.Settings().pathRules);
  if (const auto folder = UnreachableCollectionFolder(doc.CheckReportOfWork(), namesFolder, before)) {
    doc.Front().InformationBox(UnreachableCollectionText(path, *folder), doc.ApplicationTitle());
  }
}

void OpenWithoutProcessing(DigestDocument& doc) {
  const std::optional<std::string> path = doc.Asker().ChooseFileToOpen();
  if (!path) return;
  PrepareForRead(doc);
  doc.OpenDigestFileLessProcessing(*path);
}

void Save(DigestDocument& doc) {
  if (doc.CurrentFile().empty()) {
    SaveAs(doc);
    return;
  }
  const std::string path = doc.CurrentFile();
  if (doc.SaveDigestList(path, "", /*clearMarkers=*/false)) {
    doc.SetStatusText("Saved : " + path);
  } else {
    ReportSaveFailure(doc, path);
  }
}

void SaveAs(DigestDocument& doc) {
  const std::optional<std::string> path = doc.Asker().ChooseFileToSave(doc.SaveDialogFileName());
  if (!path) return;
  // A file dialog keeps the name last chosen in it, and offers it next time.
  doc.SetSaveDialogFileName(*path);
  // The file type chosen is the layout written, and the new current file's;
  // a failed save leaves the current file's layout as it was.
  const ListLayout layoutBefore = doc.CurrentListLayout();
  // Digests of one kind are never written as another's: that would take
  // every file digested again, which a save does not do behind the back.
  if (const std::optional<DigestKind> kind = doc.Asker().ChosenSaveKind();
      kind && *kind != doc.ListDigestKind() && doc.HoldsDigestLines()) {
    doc.Front().InformationBox("The list holds " + std::string(DigestDisplayName(doc.ListDigestKind())) +
                                   " digests and cannot be saved as a list of " +
                                   std::string(DigestDisplayName(*kind)) +
                                   " digests; nothing was written. Choose the type of its own kind.",
                               doc.ApplicationTitle());
    return;
  }
  if (const std::optional<ListLayout> chosen = doc.Asker().ChosenSaveLayout()) {
    const bool md5sumLayoutKept = *chosen == ListLayout::Gnu && layoutBefore == ListLayout::Bsd;
    doc.SetListLayout(md5sumLayoutKept ? ListLayout::Bsd : *chosen);
  }
  if (doc.SaveDigestList(*path, "", /*clearMarkers=*/false)) {
    doc.SetCurrentFile(*path);
    doc.SetStatusText("Saved : " + *path);
  } else {
    doc.SetListLayout(layoutBefore);
    ReportSaveFailure(doc, *path);
  }
}

void CloseFile(DigestDocument& doc) { doc.CloseCurrentFile(); }

void AddMd5File(DigestDocument& doc) {
  const std::optional<std::string> path = doc.Asker().ChooseFileToOpen();
  if (!path) return;
  doc.DeselectAll();
  ProcessNamedFile(doc, *path);
}

void RemoveAll(DigestDocument& doc) {
  if (doc.Asker().QuestionBox("Are you sure you want to remove all list entries?",
                              std::string(kApplicationTitle), /*questionIcon=*/false)) {
    doc.Clear();
  }
}

void ClearAllMarkers(DigestDocument& doc) { doc.ClearAllMarkers(); }

void ForceUpdate(DigestDocument& doc) {
  doc.ReprocessAll(/*updateMode=*/true);
  doc.SetStatusText("Update finished");
}

void Recalculate(DigestDocument& doc) {
  doc.ReprocessAll(/*updateMode=*/false);
  doc.SetStatusText("Recalculate finished");
}

void CalculateListDigest(DigestDocument& doc) {
  const std::optional<std::string> temporary = ReserveTemporaryName(doc);
  // The list is written as Save would write it to the current file: the
  // current file is the base of the relative paths.
  const bool saved = temporary && doc.SaveDigestList(*temporary, doc.CurrentFile(), false);
  if (saved) {
    std::string digest;
    if (FileDigest(*temporary, digest)) {
      doc.Asker().InputBox(doc.ApplicationTitle(), "The digest of the list is:", digest);
    }
  } else {
    doc.Front().InformationBox("Unable to save a temporary file", doc.ApplicationTitle());
  }
  // Only a name this command made is deleted: one it could not reserve may
  // belong to someone else.
  if (temporary) ::unlink(temporary->c_str());
}

void RemoveSelected(DigestDocument& doc) {
  // The same end as deleting each selected line in turn from the top, in one
  // pass over the list instead of one shift of the list per line.
  doc.DeleteSelectedLines();
}

void ClearSelectedMarkers(DigestDocument& doc) {
  if (doc.SelectedCount() == 0) return;
  for (int index = 0; index < doc.Count(); ++index) {
    if (doc.Selected(index)) doc.ClearMarker(index);
  }
  doc.SetStatusText("Change markers cleared");
}

void ForceUpdateSelected(DigestDocument& doc) {
  ReprocessSelected(doc, /*updateMode=*/true, "Update finished");
}

void RecalculateSelected(DigestDocument& doc) {
  ReprocessSelected(doc, /*updateMode=*/false, "Recalculate finished");
}

void DropFile(DigestDocument& doc, const std::string& fileWithPath, const std::string& extension,
              bool ctrlKeyDown) {
  doc.Front().ProcessPendingMessages();
  if (IsListFileExtension(extension) && !ctrlKeyDown) {
    CheckListFile(doc, fileWithPath);
  } else {
    ProcessNamedFile(doc, fileWithPath);
  }
}

}  // namespace provendex::commands
