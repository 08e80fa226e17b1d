// Lists re-checked one after another while the entries of the next lists are
// digested ahead of their turn: every list must come out exactly as when its
// files are digested one by one, in its turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixed_options.h"
#include "provendex/digest_document.h"
#include "provendex/streaming_digest.h"
#include "provendex/lists_ahead.h"
#include "provendex/parallel_digest_provider.h"
#include "recording_provider.h"
#include "scripted_front_end.h"
#include "temporary_folder_test.h"

namespace provendex {
namespace {

// The tests compare two readings of the same list, one with look-ahead and one without, so the
// expected lines need not be spelled out.
class ListsAheadTest : public testing::TemporaryFolderTest {
 protected:
  // A GNU list of `names` below the folder "data", each with its digest of
  // `kind` (a wrong one for the names listed in `changed`), written as
  // `list`; files that do not exist get a made-up digest.
  std::string GnuList(const std::string& list, const std::vector<std::string>& names, DigestAlgorithm kind,
                      const std::string& changed = {}) {
    // Digests are taken from the disk at this moment, so the files must be written before their
    // list is.
    std::string text;
    for (const std::string& name : names) {
      std::string digest;
      int error = 0;
      // The digest is computed before the name is compared, so a changed file that exists still
      // has its real digest replaced. The default empty `changed` matches none of the names used.
      if (!FileDigestOf(kind, At("data/" + name), digest, error) || name == changed) {
        // The made-up digest must have the length of its kind in hex digits, 32 for MD5 and 64 for
        // SHA-256, or the line would not be a well-formed entry. Another kind would need its own
        // length here.
        digest.assign(kind == DigestAlgorithm::Md5 ? 32 : 64, 'a');
      }
      // Names are relative to the list's folder, which is why the lists are written beside "data"
      // and not inside it.
      text += digest + "  data/" + name + "\n";
    }
    return Write(list, text);
  }

  // The files f0..f(count-1) of `size` bytes each, and their names.
  std::vector<std::string> Files(const std::string& prefix, int count, std::size_t size = 100) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      names.push_back(prefix + std::to_string(i));
      // Size and letter both follow the index, so no two files of one call are alike: the first is
      // 100 times "a", the second 101 times "b". A digest handed to the wrong entry therefore
      // shows.
      Write("data/" + names.back(), std::string(size + static_cast<std::size_t>(i), static_cast<char>('a' + i % 26)));
    }
    return names;
  }

  // What reading `list` left in a document: its lines, the findings and the
  // counts.
  struct Outcome {
    std::vector<std::string> lines;
    // Outcome number and path in one string, so that a mismatch is readable and the order of the
    // findings is compared too.
    std::vector<std::string> findings;
    RunReport report;
    std::string status;
  };
  // Each call uses a new document, while `provider` and `ahead` belong to the caller and carry
  // what was announced from one list to the next. Passing null for both gives the one-by-one
  // reading.
  Outcome Read(const std::string& list, DigestProvider* provider, ListsAhead* ahead,
               const std::function<void(DigestDocument&)>& during = {}) {
    DigestDocument doc(front_, testing::FixedOptions());
    if (provider != nullptr) doc.SetDigestProvider(provider);
    doc.SetListsAhead(ahead);
    // The callback holds references to the local document and to `during`, so it is cleared again
    // right after the list is read; the front end outlives both.
    front_.onProgress = during ? [&doc, &during](const WorkProgress&) { during(doc); }
                               : std::function<void(const WorkProgress&)>();
    doc.OpenDigestFile(list, false);
    front_.onProgress = nullptr;
    Outcome outcome;
    for (int i = 0; i < doc.Count(); ++i) outcome.lines.emplace_back(doc.Line(i));
    for (const CheckFinding& finding : doc.CheckReportOfWork().findings)
      outcome.findings.push_back(std::to_string(static_cast<int>(finding.outcome)) + " " + finding.path);
    outcome.report = doc.Report();
    outcome.status = doc.StatusText();
    return outcome;
  }

  static void ExpectSame(const Outcome& ahead, const Outcome& oneByOne) {
    EXPECT_EQ(ahead.lines, oneByOne.lines);
    EXPECT_EQ(ahead.findings, oneByOne.findings);
    EXPECT_EQ(ahead.report.linesWritten, oneByOne.report.linesWritten);
    EXPECT_EQ(ahead.report.changedLines, oneByOne.report.changedLines);
    EXPECT_EQ(ahead.report.errorLines, oneByOne.report.errorLines);
    EXPECT_EQ(ahead.report.listOpenFailures, oneByOne.report.listOpenFailures);
    EXPECT_EQ(ahead.status, oneByOne.status);
  }

  // Shared by all readings of a test, which therefore have to run one after another.
  testing::ScriptedFrontEnd front_;
};

TEST_F(ListsAheadTest, EachListIsAnnouncedBeforeItsTurnAndAskedForInTheSameOrder) {
  const std::vector<std::string> lists = {GnuList("a.md5", Files("a", 5), DigestAlgorithm::Md5),
                                          GnuList("b.md5", Files("b", 3), DigestAlgorithm::Md5),
                                          GnuList("c.md5", Files("c", 4), DigestAlgorithm::Md5)};
  testing::RecordingProvider provider;
  // Takes all the lists in the order they will be read, the first one included.
  ListsAhead ahead(lists, testing::FixedOptions());
  Read(lists[0], &provider, &ahead);
  EXPECT_EQ(provider.asked.size(), 5u);
  // 5 entries of the first list, 3 of the second and 4 of the third, though only the first has
  // been opened by a document.
  EXPECT_EQ(provider.expected.size(), 12u) << "the next lists were announced while the first was checked";
  Read(lists[1], &provider, &ahead);
  Read(lists[2], &provider, &ahead);
  // Comparing whole vectors catches a path announced twice, left out or out of order.
  EXPECT_EQ(provider.expected, provider.asked) << "each path announced once, in the order asked";
}

TEST_F(ListsAheadTest, ListsComeOutAsWhenTheirFilesAreDigestedOneByOne) {
  // Changed and missing files, a file that two lists name, a list that cannot
  // be opened between two good ones, a list of another kind in the middle and
  // a long list announced in parts.
  const std::vector<std::string> shared = Files("s", 2);
  // 43 entries in the end: a0 to a39, the two shared files and "gone1", which is never written.
  std::vector<std::string> first = Files("a", 40);
  first.insert(first.end(), shared.begin(), shared.end());
  first.push_back("gone1");
  std::vector<std::string> second = shared;
  // Also named by the first list, so this file is announced and asked for twice.
  second.push_back("a3");
  std::vector<std::string> third = Files("b", 30);
  third.push_back("gone2");
  std::vector<std::string> longList;
  // The folder "gone" is never created, so these entries make the list long without writing 9000
  // files.
  for (int i = 0; i < 9000; ++i) longList.push_back("gone/l" + std::to_string(i));
  const std::vector<std::string> lists = {
      GnuList("1.md5", first, DigestAlgorithm::Md5, "a7"),
      GnuList("2.md5", second, DigestAlgorithm::Md5),
      At("absent.md5"),
      GnuList("3.sha256", third, DigestAlgorithm::Sha256, "b2"),
      GnuList("4.sha256", Files("c", 20), DigestAlgorithm::Sha256),
      GnuList("5.md5", longList, DigestAlgorithm::Md5),
      GnuList("6.md5", Files("d", 25), DigestAlgorithm::Md5, "d0"),
  };
  for (const bool smallLimits : {false, true}) {
    SCOPED_TRACE(smallLimits ? "a few files ahead" : "the usual limits");
    ParallelDigest::Limits limits;
    if (smallLimits) {
      limits.workers = 2;
      // Far below the 43 entries of the first list, so announcing has to go on while entries are
      // being taken.
      limits.filesAhead = 3;
    }
    ParallelDigestProvider provider(limits);
    ListsAhead ahead(lists, testing::FixedOptions());
    for (const std::string& list : lists) {
      SCOPED_TRACE(list);
      // The two readings may run in either order, since arguments have no fixed one. That does no
      // harm: the plain reading touches neither the provider nor `ahead`.
      ExpectSame(Read(list, &provider, &ahead), Read(list, nullptr, nullptr));
    }
    EXPECT_EQ(provider.Progress().filesQueued, 0u) << "nothing announced that was not asked for";
  }
}

TEST_F(ListsAheadTest, ListCancelledPartWayLeavesTheNextListsWhole) {
  const std::vector<std::string> lists = {GnuList("a.md5", Files("a", 20), DigestAlgorithm::Md5),
                                          GnuList("b.md5", Files("b", 20), DigestAlgorithm::Md5),
                                          GnuList("c.md5", Files("c", 20), DigestAlgorithm::Md5)};
  ParallelDigestProvider provider;
  ListsAhead ahead(lists, testing::FixedOptions());
  // Runs at every progress report and cancels once three files are done, which is why exactly
  // three lines are expected.
  const Outcome cancelled = Read(lists[0], &provider, &ahead, [](DigestDocument& doc) {
    if (doc.Progress().filesDone == 3) doc.RequestCancel();
  });
  EXPECT_EQ(cancelled.lines.size(), 3u);
  EXPECT_EQ(cancelled.status, "Cancelled");
  EXPECT_EQ(provider.Progress().filesQueued, 0u) << "the cancel dropped what was announced for the next lists";
  // The same `ahead` and provider go on after the cancel, so entries dropped from the queue must
  // still get their digests here.
  ExpectSame(Read(lists[1], &provider, &ahead), Read(lists[1], nullptr, nullptr));
  ExpectSame(Read(lists[2], &provider, &ahead), Read(lists[2], nullptr, nullptr));
  EXPECT_EQ(provider.Progress().filesQueued, 0u);
}

TEST_F(ListsAheadTest, ListChangedAfterItWasReadAheadIsCheckedAsItIsInItsTurn) {
  const std::vector<std::string> names = Files("b", 30);
  const std::vector<std::string> lists = {GnuList("a.md5", Files("a", 10), DigestAlgorithm::Md5),
                                          GnuList("b.md5", names, DigestAlgorithm::Md5),
                                          GnuList("c.md5", Files("c", 10), DigestAlgorithm::Md5)};
  for (const int change : {0, 1, 2}) {
    SCOPED_TRACE(change);
    // Puts back the list the previous round changed; otherwise the read-ahead would already see
    // the changed one.
    GnuList("b.md5", names, DigestAlgorithm::Md5);
    ParallelDigestProvider provider;
    ListsAhead ahead(lists, testing::FixedOptions());
    Read(lists[0], &provider, &ahead);
    // 30 entries of b and 10 of c. Without them read ahead, the change below would come too early
    // to test anything.
    ASSERT_GE(ahead.EntriesAhead(), 40u) << "b and c were read ahead";
    // Fewer entries, more entries, or the same ones in another order.
    std::vector<std::string> now = names;
    // Leaves b0 to b11, so 18 of the entries read ahead are never asked for. b5 is still among
    // those kept, and its wrong digest below must be found in every round.
    if (change == 0) now.resize(12);
    if (change == 1) now.push_back("a1");
    if (change == 2) std::reverse(now.begin(), now.end());
    GnuList("b.md5", now, DigestAlgorithm::Md5, "b5");
    // The list after the changed one is read too, because entries left over from b must not shift
    // or spoil what c gets.
    for (const std::string& list : {lists[1], lists[2]}) {
      SCOPED_TRACE(list);
      ExpectSame(Read(list, &provider, &ahead), Read(list, nullptr, nullptr));
    }
  }
}

}  // namespace
}  // namespace provendex
