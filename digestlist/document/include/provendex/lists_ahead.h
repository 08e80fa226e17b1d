// The lists a run re-checks one after another, for a provider that digests
// ahead. Each list is still read, checked and reported in its turn, but once
// the reader has announced the last entry of the list it is checking, the
// entries of the lists after it are announced too: the provider's workers
// never run dry at the end of a list, and the many small lists of a package
// manager digest as fast as one long list. The reader of each list then
// announces only what was not announced for it already.
//
// Only lists of the kind of digest being computed are read ahead (the
// provider's queue is one kind's), and only from lists that can be read now
// without waiting for a writer: at a list that cannot, the look-ahead waits
// until that list's turn has come.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "provendex/digest_document.h"

namespace provendex {

class ListsAhead {
 public:
  // `lists`: the list files in the order the run opens them with
  // OpenDigestFile, each path as it is given there. `options`: those of the
  // documents that read them; its `takesEntry`, when set, must answer from
  // the name and place alone, as it is consulted ahead of the read.
  ListsAhead(std::vector<std::string> lists, DigestDocument::Options options);
  ~ListsAhead();
  ListsAhead(const ListsAhead&) = delete;
  ListsAhead& operator=(const ListsAhead&) = delete;

  // --- For the list reader ---------------------------------------------------
  // What was announced for one list before its turn: the paths of its first
  // entries in order, as its reader resolves them, and whether they are all
  // of its entries.
  struct Announced {
    std::deque<std::string> paths;
    bool whole = false;
  };
  // The reading of `list` begins: what was announced for it (nothing when it
  // was not read ahead). Lists before it in the run that were not read are
  // passed over.
  Announced Begin(const std::string& list);
  // The list being read has had every entry announced and `entriesLeft` of
  // them are still to be processed: reads the lists after it and announces
  // their entries through `doc` until enough are under way.
  void KeepAhead(DigestDocument& doc, std::size_t entriesLeft);
  // What was announced no longer matches what is read (a list changed since
  // it was read ahead, or the provider dropped its queue): everything noted
  // for later lists is forgotten, and each of them is announced afresh. The
  // provider drops the paths it is not asked for.
  void Forget();

  // Entries announced for lists after the one being read and not yet handed
  // to their readers.
  std::size_t EntriesAhead() const { return entriesAhead_; }

 private:
  struct Frontier;
  struct ListAhead {
    std::size_t place;  // in lists_
    Announced announced;
  };

  // Opens the list at `place` for reading ahead; false when it cannot be
  // read now or holds another kind of digest than `doc` computes.
  bool OpenFrontier(const DigestDocument& doc, std::size_t place);
  // Reads entries of the list opened until `most` are announced or it ends.
  void ReadFrontier(DigestDocument& doc, std::size_t most);

  const std::vector<std::string> lists_;
  const DigestDocument::Options options_;
  std::size_t next_ = 0;      // the place of the list whose turn comes next
  std::size_t readFrom_ = 0;  // the place of the next list to read ahead
  std::deque<ListAhead> ahead_;
  std::unique_ptr<Frontier> frontier_;  // the list being read ahead, ahead_.back()
  std::size_t entriesAhead_ = 0;
  bool waiting_ = false;  // a list could not be read ahead: wait until the next turn
};

}  // namespace provendex
