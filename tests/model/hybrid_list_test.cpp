/*
 * Exercises THybridList, which holds the hybrids together with their file name, a flag for unsaved
 * changes, the file panel's text and a version number. Commands, cell edits and the outcomes of
 * loading, importing and saving all go through it, and it tells its listeners what changed. The
 * parts do not move in step: the panel can show an older name than the file now set, and the flag
 * can be set without a new version. Entries coming from outside are validated before anything in
 * the list is replaced.
 */
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include "model/hybrid_list.h"
#include "model/scoring.h"

using namespace qrn;

TEST(HybridList, AddAppendsAFreshHybridAndMarksTheList)
{
    THybridList doc;
    std::string shown;
    // The listener gets the finished panel text. With no file named, that is an empty name
    // followed by the mark.
    doc.OnFilePanelChanged = [&](const std::string &t) { shown = t; };
    doc.Add(5);
    ASSERT_EQ(doc.Hybrids().size(), 1u);
    EXPECT_EQ(doc.Hybrids()[0], NewHybridData(5));
    EXPECT_TRUE(doc.HybridChanges());
    EXPECT_EQ(shown, " *");
}

TEST(HybridList, FilePanelShowsTheNameAfterTheLastSeparator)
{
    struct Case { const char *path; bool changed; const char *panel; };
    const Case cases[] = {
#ifdef _WIN32
        {"C:\\data\\mine.hybrids", true, "mine.hybrids *"},
        {"C:\\data\\mine.hybrids", false, "mine.hybrids"},
        {"C:list.hybrids", false, "list.hybrids"},
        {"C:/data/backup 10:30.hybrids", false, "30.hybrids"},
#else
        // Only "/" separates: "\\" and ":" belong to the name.
        {"/home/u/backup 10:30.hybrids", true, "backup 10:30.hybrids *"},
        {"/home/u/a\\b.hybrids", false, "a\\b.hybrids"},
        {"C:\\data\\mine.hybrids", false, "C:\\data\\mine.hybrids"},
        {"/home/u/", false, ""},
#endif
        {"/home/u/list.hybrids", false, "list.hybrids"},
        {"plain", true, "plain *"},
        {"", false, ""},
        {"", true, " *"},
    };
    for (const Case &c : cases) {
        THybridList doc;
        doc.SetHybridsFile(c.path);
        // The flag is set after the name because setting the name alone does not refresh the
        // panel; setting the flag does, even to false.
        doc.SetHybridChanges(c.changed);
        EXPECT_EQ(doc.FilePanelText(), c.panel) << c.path;
    }
}

TEST(HybridList, StructuralCommandsAlwaysSetTheFlag)
{
    THybridList doc;
    doc.Clear(); // an empty list still counts as changed
    EXPECT_TRUE(doc.HybridChanges());
    EXPECT_EQ(doc.FilePanelText(), " *");

    for (int k : {8, 0, 5})
        doc.Add(k);
    // Adding has set the flag, so it is cleared here to let the next check see what Remove does by
    // itself.
    doc.SetHybridChanges(false);
    doc.Remove(std::size_t{1});
    ASSERT_EQ(doc.Hybrids().size(), 2u);
    EXPECT_EQ(doc.Hybrids()[0].HybridID, 8);
    EXPECT_EQ(doc.Hybrids()[1].HybridID, 5);
    EXPECT_TRUE(doc.HybridChanges());

    doc.SetHybridChanges(false);
    // With no focused row nothing is removed and no listener is told, yet the flag is still set.
    doc.Remove(std::nullopt);
    EXPECT_EQ(doc.Hybrids().size(), 2u);
    EXPECT_TRUE(doc.HybridChanges());
}

TEST(HybridList, SourceKeepsTheOutOfBoundsPart)
{
    THybridList doc;
    THybridData h = NewHybridData(6);
    // The aspects are at their minimums and so within bounds. The invalid status is planted to
    // show that SetSource carries that part over from the old status and does not check the bounds
    // again.
    h.Status = hsSpawnedInvalid;
    ASSERT_TRUE(doc.Append(h));
    doc.SetSource(0, hsBlended);
    EXPECT_EQ(doc[0].Status, hsBlendedInvalid);
    h.Status = hsSpawned;
    ASSERT_TRUE(doc.SetEntry(0, h));
    doc.SetHybridChanges(false);
    // The entry already has this source, but choosing it again still counts as a change.
    doc.SetSource(0, hsSpawned);
    EXPECT_EQ(doc.Hybrids()[0].Status, hsSpawned);
    EXPECT_TRUE(doc.HybridChanges());
}

// A refused text leaves the 613 that Add stored and does not set the flag. Leading blanks, a plus
// sign, leading zeros and hexadecimal are fine as long as the value lies in the range, so $1F
// stores 31; a trailing blank is refused.
TEST(HybridList, EditRuleAcceptsOnlyIntegersFrom0To999)
{
    struct Case { const char *text; bool accepted; std::int32_t stored; };
    const Case cases[] = {
        {"999", true, 999}, {"1000", false, 613}, {"-1", false, 613}, {"abc", false, 613},
        {"", false, 613}, {" 12", true, 12}, {"12 ", false, 613}, {"$1F", true, 31}, {"+7", true, 7},
        {"007", true, 7},
    };
    for (const Case &c : cases) {
        THybridList doc;
        doc.Add(5);
        doc.SetHybridChanges(false);
        EXPECT_EQ(doc.ApplyEdit(0, ColFirstAspect, c.text), c.accepted) << '"' << c.text << '"';
        EXPECT_EQ(doc.Hybrids()[0].Aspects.Con, c.stored) << '"' << c.text << '"';
        EXPECT_EQ(doc.HybridChanges(), c.accepted) << '"' << c.text << '"';
    }
}

TEST(HybridList, EditRuleMapsColumnsToFields)
{
    THybridList doc;
    doc.Add(5);
    EXPECT_FALSE(doc.ApplyEdit(0, ColQty, "1000"));
    // Each column gets its own value, column 2 getting 201 and column 7 getting 701, so two
    // swapped fields would show up below.
    for (int column = ColQty; column < ColumnCount; ++column)
        EXPECT_TRUE(doc.ApplyEdit(0, column, std::to_string(column * 100 + 1)));
    const THybridData &e = doc[0];
    EXPECT_EQ(e.Quantity, 201);
    EXPECT_EQ(e.Aspects, (TAspect{301, 401, 501, 601, 701}));
    // Score and status follow the edits without a separate call. The first aspect, 301, is under
    // the kind's minimum of 613, which makes the entry invalid.
    EXPECT_EQ(e.CY, ComputeCY(e));
    EXPECT_EQ(e.Status, hsSpawnedInvalid);
    // Accepted with no focused row: nothing to change.
    EXPECT_TRUE(doc.ApplyEdit(std::nullopt, ColQty, "5"));
}

// The first aspect already is 8, so typing 8 changes no value and the flag stays clear. The edit
// still computes the score again, from 777 to 0, and checks the bounds again, which turns the
// invalid status back into hsBlended.
TEST(HybridList, RetypingAValueRepairsStaleScoreWithoutMarkingTheList)
{
    THybridList doc;
    THybridData stale = NewHybridData(6);
    stale.CY = 777;
    stale.Status = hsBlendedInvalid;
    ASSERT_TRUE(doc.HybridsLoaded({stale}));
    EXPECT_TRUE(doc.ApplyEdit(0, ColFirstAspect, "8"));
    EXPECT_FALSE(doc.HybridChanges());
    EXPECT_EQ(doc.Hybrids()[0].CY, 0);
    EXPECT_EQ(doc.Hybrids()[0].Status, hsBlended);
}

TEST(HybridList, EditMakingAQuartziteOutOfBoundsFlagsIt)
{
    THybridList doc;
    doc.Add(6);
    // The highest value in bounds is 138.
    EXPECT_TRUE(doc.ApplyEdit(0, ColFirstAspect, "139"));
    EXPECT_EQ(doc.Hybrids()[0].Status, hsSpawnedInvalid);
}

namespace {

// NewHybridData is asked only for kinds in the catalogue. For others the entry is built as kind 0
// and HybridID is overwritten afterwards, so the kind or the status is the one thing wrong with
// it.
THybridData WithKindAndStatus(std::int32_t kind, std::int32_t status)
{
    THybridData h = NewHybridData(kind >= 0 && kind < HybridKindCount ? kind : 0);
    h.HybridID = kind;
    h.Status = status;
    return h;
}

} // namespace

TEST(HybridList, EntriesFromOutsideAreCheckedWhereTheyEnter)
{
    const struct {
        const char *what;
        THybridData hybrid;
        bool valid;
    } cases[] = {
        {"kind 0, Status 0", WithKindAndStatus(0, 0), true}, {"kind 8, Status 3", WithKindAndStatus(8, 3), true},
        {"kind -1", WithKindAndStatus(-1, 0), false},      {"kind 9", WithKindAndStatus(9, 0), false},
        {"Status -1", WithKindAndStatus(2, -1), false},    {"Status 4", WithKindAndStatus(2, 4), false},
    };
    const THybridData existing = NewHybridData(4);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The two list forms put the tested entry last and first, beside a valid one: a single bad
        // entry must refuse the whole list, not just be left out.
        const std::function<bool(THybridList &)> entries[] = {
            [&](THybridList &d) { return d.Append(c.hybrid); },
            [&](THybridList &d) { return d.Insert(0, c.hybrid); },
            [&](THybridList &d) { return d.SetEntry(0, c.hybrid); },
            [&](THybridList &d) { return d.HybridsLoaded({existing, c.hybrid}); },
            [&](THybridList &d) { return d.CsvImported({c.hybrid, existing}); },
        };
        for (std::size_t way = 0; way < std::size(entries); ++way) {
            // Each way starts from a fresh list, so an accepted entry cannot affect the next
            // check.
            THybridList doc;
            ASSERT_TRUE(doc.HybridsLoaded({existing}));
            // A successful CSV import forgets the file name, so a name is set here to show that a
            // refused one leaves it alone.
            doc.SetHybridsFile("kept.hybrids");
            // The version is read after the setup, so a difference later can only come from the
            // entry being tried.
            const std::uint64_t version = doc.Version();
            EXPECT_EQ(entries[way](doc), c.valid) << "way " << way;
            if (!c.valid) {
                EXPECT_EQ(doc.Hybrids(), THybridDataArray{existing}) << "way " << way;
                EXPECT_EQ(doc.HybridsFile(), "kept.hybrids") << "way " << way;
                EXPECT_EQ(doc.Version(), version) << "way " << way;
            }
            EXPECT_TRUE(std::all_of(doc.Hybrids().begin(), doc.Hybrids().end(), IsValidHybrid)) << "way " << way;
        }
    }
    THybridList doc;
    // Kinds run from 0 to 8. A refused Add does not even set the flag, unlike Remove with no row.
    EXPECT_FALSE(doc.Add(9));
    EXPECT_FALSE(doc.Add(-1));
    EXPECT_TRUE(doc.Hybrids().empty());
    EXPECT_FALSE(doc.HybridChanges());
    EXPECT_FALSE(doc.Insert(1, existing)); // past the end
}

TEST(HybridList, EachOperationAnnouncesWhatItChanged)
{
    // The expected calls for one operation on a list of two entries, which is why an appended
    // entry has index 2. entriesAppended comes last and has a default, so rows that append nothing
    // can omit it.
    struct Case {
        const char *what;
        std::function<void(THybridList &)> run;
        int listChanges;
        std::vector<std::size_t> entriesChanged;
        std::vector<std::size_t> entriesAppended = {};
    };
    const std::vector<Case> cases = {
        {"Add", [](THybridList &d) { d.Add(3); }, 0, {}, {2}},
        {"Remove", [](THybridList &d) { d.Remove(std::size_t{1}); }, 1, {}},
        {"Remove without focus", [](THybridList &d) { d.Remove(std::nullopt); }, 0, {}},
        {"Clear", [](THybridList &d) { d.Clear(); }, 1, {}},
        {"Source", [](THybridList &d) { d.SetSource(0, hsBlended); }, 1, {}},
        {"Append", [](THybridList &d) { d.Append(NewHybridData(1)); }, 0, {}, {2}},
        {"accepted edit", [](THybridList &d) { d.ApplyEdit(1, ColQty, "5"); }, 0, {1}},
        {"rejected edit", [](THybridList &d) { d.ApplyEdit(1, ColQty, "x"); }, 0, {}},
        {"loaded", [](THybridList &d) { d.HybridsLoaded({}); }, 1, {}},
        {"load failed", [](THybridList &d) { d.HybridsLoadFailed(); }, 1, {}},
        {"CSV import", [](THybridList &d) { d.CsvImported({}); }, 1, {}},
        {"save", [](THybridList &d) { d.SaveStarting("x.hybrids"); d.SaveFinished(true); }, 0, {}},
        {"take and put back", [](THybridList &d) { d.PutBackHybrids(d.TakeHybrids()); }, 2, {}},
        {"insert", [](THybridList &d) { d.Insert(1, NewHybridData(1)); }, 1, {}},
        {"set entry", [](THybridList &d) { d.SetEntry(0, NewHybridData(5)); }, 0, {0}},
    };
    for (const Case &c : cases)
        for (const bool hearsAppends : {false, true}) {
            THybridList doc;
            // The list is filled before the listeners are attached, so this load is not counted.
            doc.HybridsLoaded({NewHybridData(5), NewHybridData(2)});
            int listChanges = 0;
            std::vector<std::size_t> entries, appended;
            // The version has moved on by the time a listener hears of the change.
            const std::uint64_t before = doc.Version();
            std::vector<std::uint64_t> versionsHeard;
            const auto heard = [&] { versionsHeard.push_back(doc.Version()); };
            // Every listener also records the version it sees, which lets the checks below tell
            // whether the change was already complete when it was announced.
            doc.OnListChanged = [&] { ++listChanges; heard(); };
            doc.OnEntryChanged = [&](std::size_t e) { entries.push_back(e); heard(); };
            if (hearsAppends)
                doc.OnEntryAppended = [&](std::size_t e) { appended.push_back(e); heard(); };
            c.run(doc);
            EXPECT_EQ(std::count(versionsHeard.begin(), versionsHeard.end(), before), 0) << c.what;
            // The version moves exactly when something is announced. Saving and a Remove with no
            // row therefore leave it alone, while taking the entries and putting them back
            // announces two list changes.
            EXPECT_EQ(doc.Version() != before, !versionsHeard.empty()) << c.what;
            // An append is a change of the list to a listener that does not tell them apart.
            EXPECT_EQ(listChanges, hearsAppends ? c.listChanges : c.listChanges + int(c.entriesAppended.size()))
                << c.what;
            EXPECT_EQ(entries, c.entriesChanged) << c.what;
            EXPECT_EQ(appended, hearsAppends ? c.entriesAppended : std::vector<std::size_t>{}) << c.what;
        }
}

TEST(HybridList, LoadAndSaveOutcomes)
{
    THybridList doc;
    // The name is set first because a successful load puts it in the panel.
    doc.SetHybridsFile("/data/old.hybrids");
    ASSERT_TRUE(doc.HybridsLoaded({NewHybridData(5)}));
    EXPECT_EQ(doc.FilePanelText(), "old.hybrids");
    // This sets the flag, so the failed load below can be seen to leave it set.
    doc.Add(1);

    // A failed load empties the list and forgets the file; flag and panel stay.
    doc.HybridsLoadFailed();
    EXPECT_TRUE(doc.Hybrids().empty());
    EXPECT_EQ(doc.HybridsFile(), "");
    EXPECT_TRUE(doc.HybridChanges());
    EXPECT_EQ(doc.FilePanelText(), "old.hybrids *");

    // So does a CSV import, which keeps its entries.
    doc.SetHybridsFile("/data/other.hybrids");
    ASSERT_TRUE(doc.CsvImported({NewHybridData(0)}));
    EXPECT_EQ(doc.Hybrids(), THybridDataArray{NewHybridData(0)});
    EXPECT_EQ(doc.HybridsFile(), "");
    EXPECT_EQ(doc.FilePanelText(), "old.hybrids *");

    // A save names its file before writing; a failed one leaves the changes unsaved.
    doc.SaveStarting("/data/new.hybrids");
    // The mark is gone from the panel as soon as saving starts. After a failure the flag is set
    // but the panel still shows no mark, so the panel text cannot stand in for the flag.
    EXPECT_EQ(doc.FilePanelText(), "new.hybrids");
    doc.SaveFinished(false);
    EXPECT_TRUE(doc.HybridChanges());
    EXPECT_EQ(doc.FilePanelText(), "new.hybrids");
    // Without a name the save keeps the current file, and its success then clears the flag.
    doc.SaveStarting(std::nullopt);
    doc.SaveFinished(true);
    EXPECT_FALSE(doc.HybridChanges());
    EXPECT_EQ(doc.HybridsFile(), "/data/new.hybrids");
}

TEST(HybridList, TakenEntriesGoBackWithoutACopy)
{
    THybridList doc;
    ASSERT_TRUE(doc.HybridsLoaded(THybridDataArray(1000, NewHybridData(3))));
    // The address of the storage is kept because equal contents would not reveal a copy; the same
    // address after the return shows that the buffer itself was moved.
    const THybridData *storage = doc.Hybrids().data();
    THybridList::TTakenHybrids taken = doc.TakeHybrids();
    EXPECT_TRUE(doc.Hybrids().empty());
    EXPECT_EQ(taken.size(), 1000u);
    // An entry added while the others are out goes into the emptied list. Putting the old ones
    // back replaces it and hands it to the caller, so it is not lost.
    doc.Add(1);
    THybridList::TTakenHybrids replaced = doc.PutBackHybrids(std::move(taken));
    EXPECT_EQ(doc.Hybrids().data(), storage);
    EXPECT_EQ(doc.size(), 1000u);
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced.hybrids()[0], NewHybridData(1));
}

// A long list is checked in parts on several threads, and an old list of tens of MB is let go on
// another: one bad entry anywhere, at either side of a part's edge too, still refuses the whole
// list, and the list that stays is the one loaded last.
TEST(HybridList, ALongListIsCheckedWholeAndTheOldOneLetGo)
{
    constexpr std::size_t n = 1'000'000;
    const THybridData before = NewHybridData(2), good = NewHybridData(6);
    THybridList doc;
    ASSERT_TRUE(doc.HybridsLoaded(THybridDataArray(n, before)));
    // The places are the first and last entry, 249999 and 250000 on either side of the quarter
    // mark, and one just past the middle.
    for (const std::size_t bad : {std::size_t{0}, n / 4 - 1, n / 4, n / 2 + 1, n - 1}) {
        THybridDataArray list(n, good);
        // Valid statuses end at 3.
        list[bad].Status = 4;
        EXPECT_FALSE(doc.HybridsLoaded(std::move(list))) << bad;
        EXPECT_EQ(doc.size(), n) << bad;
        // Both lists have the same length, so the size alone would not show a replacement. The
        // kind does: 2 in the old list, 6 in the refused one.
        EXPECT_EQ(doc[bad], before) << bad;
    }
    ASSERT_TRUE(doc.HybridsLoaded(THybridDataArray(n, good)));
    ASSERT_EQ(doc.size(), n);
    EXPECT_EQ(doc[0], good);
    EXPECT_EQ(doc[n - 1], good);
    // Taken lists too, replaced or dropped.
    THybridList::TTakenHybrids taken = doc.TakeHybrids();
    ASSERT_TRUE(doc.HybridsLoaded(THybridDataArray(n / 2, before)));
    // The assignment drops the million entries taken before, while the list gives up its half
    // million.
    taken = doc.TakeHybrids();
    EXPECT_EQ(taken.size(), n / 2);
    // Taking has emptied the list, so nothing is left to be replaced and handed back.
    EXPECT_EQ(doc.PutBackHybrids(std::move(taken)).size(), 0u);
    EXPECT_EQ(doc.size(), n / 2);
    doc.HybridsLoadFailed();
    EXPECT_TRUE(doc.Hybrids().empty());
}
