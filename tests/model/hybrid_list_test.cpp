#include <gtest/gtest.h>

#include "model/hybrid_list.h"
#include "model/scoring.h"

using namespace qrn;

TEST(HybridList, AddAppendsAFreshHybridAndMarksTheList)
{
    THybridList doc;
    std::string shown;
    doc.OnFilePanelChanged = [&](const std::string &t) { shown = t; };
    doc.Add(5);
    ASSERT_EQ(doc.recaHybrids.size(), 1u);
    EXPECT_EQ(doc.recaHybrids[0], NewHybridData(5));
    EXPECT_TRUE(doc.fHybridChanges);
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
        doc.sHybridsFile = c.path;
        doc.SetHybridChanges(c.changed);
        EXPECT_EQ(doc.FilePanelText(), c.panel) << c.path;
    }
}

TEST(HybridList, StructuralCommandsAlwaysSetTheFlag)
{
    THybridList doc;
    doc.Clear(); // an empty list still counts as changed
    EXPECT_TRUE(doc.fHybridChanges);
    EXPECT_EQ(doc.FilePanelText(), " *");

    for (int k : {8, 0, 5})
        doc.Add(k);
    doc.SetHybridChanges(false);
    doc.Remove(std::size_t{1});
    ASSERT_EQ(doc.recaHybrids.size(), 2u);
    EXPECT_EQ(doc.recaHybrids[0].HybridID, 8);
    EXPECT_EQ(doc.recaHybrids[1].HybridID, 5);
    EXPECT_TRUE(doc.fHybridChanges);

    doc.SetHybridChanges(false);
    doc.Remove(std::nullopt);
    EXPECT_EQ(doc.recaHybrids.size(), 2u);
    EXPECT_TRUE(doc.fHybridChanges);
}

TEST(HybridList, SourceKeepsTheOutOfBoundsPart)
{
    THybridList doc;
    doc.Add(6);
    doc.recaHybrids[0].Status = hsSpawnedInvalid;
    doc.SetSource(0, hsBlended);
    EXPECT_EQ(doc.recaHybrids[0].Status, hsBlendedInvalid);
    doc.recaHybrids[0].Status = hsSpawned;
    doc.SetHybridChanges(false);
    doc.SetSource(0, hsSpawned);
    EXPECT_EQ(doc.recaHybrids[0].Status, hsSpawned);
    EXPECT_TRUE(doc.fHybridChanges);
}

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
        EXPECT_EQ(doc.recaHybrids[0].Aspects.Con, c.stored) << '"' << c.text << '"';
        EXPECT_EQ(doc.fHybridChanges, c.accepted) << '"' << c.text << '"';
    }
}

TEST(HybridList, EditRuleMapsColumnsToFields)
{
    THybridList doc;
    doc.Add(5);
    EXPECT_FALSE(doc.ApplyEdit(0, ColQty, "1000"));
    for (int column = ColQty; column < ColumnCount; ++column)
        EXPECT_TRUE(doc.ApplyEdit(0, column, std::to_string(column * 100 + 1)));
    const THybridData &e = doc.recaHybrids[0];
    EXPECT_EQ(e.Quantity, 201);
    EXPECT_EQ(e.Aspects, (TAspect{301, 401, 501, 601, 701}));
    EXPECT_EQ(e.CY, ComputeCY(e));
    EXPECT_EQ(e.Status, hsSpawnedInvalid);
    // Accepted with no focused row: nothing to change.
    EXPECT_TRUE(doc.ApplyEdit(std::nullopt, ColQty, "5"));
}

TEST(HybridList, RetypingAValueRepairsStaleScoreWithoutMarkingTheList)
{
    THybridList doc;
    doc.Add(6);
    doc.recaHybrids[0].CY = 777;
    doc.recaHybrids[0].Status = hsBlendedInvalid;
    doc.SetHybridChanges(false);
    EXPECT_TRUE(doc.ApplyEdit(0, ColFirstAspect, "8"));
    EXPECT_FALSE(doc.fHybridChanges);
    EXPECT_EQ(doc.recaHybrids[0].CY, 0);
    EXPECT_EQ(doc.recaHybrids[0].Status, hsBlended);
}

TEST(HybridList, EditMakingAQuartziteOutOfBoundsFlagsIt)
{
    THybridList doc;
    doc.Add(6);
    EXPECT_TRUE(doc.ApplyEdit(0, ColFirstAspect, "139"));
    EXPECT_EQ(doc.recaHybrids[0].Status, hsSpawnedInvalid);
}
