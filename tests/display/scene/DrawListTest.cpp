/*
 * Checks how a draw list orders, hides and drops its drawables, and what a removal leaves for the
 * owning layer to repaint. Scene makes the items and reads the list back as letters, following the
 * nodes from the head. Tests that look at repainting use LayerScene: they insert, redraw once so
 * that the items have a last drawn rect, remove, and then read the layer's dirty rects. Two
 * further tests cover the dirty flag of a drawable on its own.
 */
#include "display/scene/DrawList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/scene/Layer.h"
#include "display/scene/RectItem.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"

namespace pmk {
namespace {

// Items named by a letter, each a 10 x 10 rectangle at its own spot.
struct Scene {
    std::vector<std::unique_ptr<RectItem>> items;
    // Item i stands at x = i * 20 and is 10 wide, so neighbours leave a gap of 10 and their dirty
    // rects stay apart. The items are held by pointer, so the returned address stays valid when
    // the vector grows.
    RectItem* Make(int32_t tag = 0) {
        auto item = std::make_unique<RectItem>();
        const auto i = static_cast<int32_t>(items.size());
        item->Setup(10, 10, 0xFF000000u | static_cast<uint32_t>(i), i * 20, 0);
        item->SetOwnerTag(tag);
        items.push_back(std::move(item));
        return items.back().get();
    }
    // Matches nodes to items by address: the item made first reads as A. A drawable that did not
    // come from Make adds no letter.
    std::string Order(const DrawList& list) const {
        std::string out;
        for (DrawListNode* n = list.Head(); n; n = n->next)
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i].get() == n->drawable) out += static_cast<char>('A' + i);
        return out;
    }
};

TEST(DrawList, InsertOrdersByUnsignedPriority) {
    struct Case {
        const char* name;
        bool afterEquals;
        uint32_t first, second;
        const char* order;
    };
    // The third case tells unsigned from signed order. As signed numbers 0x80000000 is negative
    // and A would stay in front, giving AB; unsigned it is the larger, so B with 0x7FFFFFFF goes
    // ahead.
    const Case cases[] = {
        {"equal by Insert: the newer in front", false, 5, 5, "BA"},
        {"equal by InsertAfterEquals: behind", true, 5, 5, "AB"},
        {"0x80000000 after 0x7FFFFFFF", false, 0x80000000u, 0x7FFFFFFFu, "BA"},
        {"larger appends at the tail", false, 1, 2, "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        DrawList list;
        RectItem* a = s.Make();
        RectItem* b = s.Make();
        auto insert = [&](RectItem* d, uint32_t p) {
            return c.afterEquals ? list.InsertAfterEquals(d, p, 0) : list.Insert(d, p, 0);
        };
        ASSERT_EQ(insert(a, c.first), 0);
        ASSERT_EQ(insert(b, c.second), 0);
        EXPECT_EQ(s.Order(list), c.order);
        // Order follows the next links alone, so a wrong prev on the head would not show in the
        // letters.
        EXPECT_EQ(list.Tail()->next, nullptr);
        EXPECT_EQ(list.Head()->prev, nullptr);
        EXPECT_EQ(a->GetOwnerList(), &list);
    }
}

TEST(DrawList, InsertRefusesNullAndListedDrawables) {
    Scene s;
    DrawList list, other;
    RectItem* a = s.Make();
    EXPECT_EQ(list.Insert(nullptr, 0, 0), DrawList::kNullDrawable);
    ASSERT_EQ(list.Insert(a, 0, 0), 0);
    EXPECT_EQ(list.Insert(a, 1, 0), DrawList::kAlreadyListed);
    // A drawable belongs to one list at a time, so a different list refuses it with the same code
    // as its own.
    EXPECT_EQ(other.InsertAfterEquals(a, 1, 0), DrawList::kAlreadyListed);
    EXPECT_EQ(s.Order(list), "A");
}

TEST(DrawList, SetPriorityMovesAndMarksUnlessKept) {
    Scene s;
    DrawList list;
    RectItem* a = s.Make();
    RectItem* b = s.Make();
    list.Insert(a, 5, 7);
    list.Insert(b, 5, 0);  // B, A
    a->SetDirty(false);
    // With true and an unchanged priority the call reports success but neither moves the item nor
    // marks it.
    EXPECT_TRUE(list.SetPriority(a, 5, true));
    EXPECT_FALSE(a->IsDirty());
    EXPECT_EQ(s.Order(list), "BA");
    // With false the item is taken out and put in front of its equals, which turns BA into AB
    // although the priority is still 5.
    EXPECT_TRUE(list.SetPriority(a, 5, false));
    EXPECT_TRUE(a->IsDirty());
    EXPECT_EQ(s.Order(list), "AB");
    // A is at the head now, and the group 7 it was inserted with has survived the move.
    EXPECT_EQ(list.Head()->group, 7);
    EXPECT_TRUE(list.SetPriorityAfterEquals(a, 5, false));
    EXPECT_EQ(s.Order(list), "BA");
    // A drawable that was never inserted has no node to move, so the call reports false.
    RectItem* stray = s.Make();
    EXPECT_FALSE(list.SetPriority(stray, 1, false));
}

// A layer over a 100 x 20 target whose dirty list shows what removals hand it.
struct LayerScene : Scene {
    ImageSurface target;
    Layer layer;
    LayerScene() {
        InitBlendTables();
        target.Create(100, 20, 32, 0);
        layer.SetTarget(&target, false);
    }
    // Gives the listed items their last drawn rect and uses up the pending dirty rects, so what
    // Dirty returns later comes from the removals.
    void Drawn() {
        layer.Redraw(nullptr, nullptr, 0, 0);
    }
    std::vector<Rect> Dirty() const { return layer.GetDirtyRects().Rects(); }
};

TEST(DrawList, RemovalsHandLastRectsToTheLayer) {
    LayerScene s;
    DrawList& list = *s.layer.GetDrawList();
    RectItem* a = s.Make(5);
    RectItem* b = s.Make(6);
    RectItem* c = s.Make(5);
    list.Insert(a, 1, 0);
    list.Insert(b, 2, 0);
    s.Drawn();
    list.Insert(c, 3, 0);  // never drawn: no last rect

    // A key of -1 is not compared. With the invert flag the remaining key must differ, so B with
    // tag 6 goes while A and C with tag 5 stay.
    list.RemoveWhere(-1, 5, true);  // tags other than 5
    EXPECT_EQ(s.Order(list), "AC");
    EXPECT_EQ(b->GetOwnerList(), nullptr);
    // B is item 1, so it was drawn from x = 20 to 30.
    EXPECT_EQ(s.Dirty(), (std::vector<Rect>{{20, 0, 30, 10}}));
    EXPECT_FALSE(b->IsDirty());  // removal repaints the area, not the drawable

    s.layer.ClearDirty();
    // With both keys at -1 and no invert, each node matches and the list empties.
    list.RemoveWhere(-1, -1, false);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(s.Dirty(), (std::vector<Rect>{{0, 0, 10, 10}}));  // C was never drawn
    EXPECT_EQ(c->GetOwnerList(), nullptr);
}

TEST(DrawList, RemoveByPriorityTakesOneRunOrEveryOtherPlane) {
    struct Case {
        uint32_t key;
        bool invert;
        const char* left;
    };
    // Priorities of A..E: 1, 2, 2, 3, 2 inserted behind equals: A B C E D.
    const Case cases[] = {{2, false, "AD"}, {2, true, "BCE"}, {9, false, "ABCED"}, {9, true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << (c.invert ? " inverted" : ""));
        Scene s;
        DrawList list;
        const uint32_t priorities[] = {1, 2, 2, 3, 2};
        for (uint32_t p : priorities) list.InsertAfterEquals(s.Make(), p, 0);
        // Key 2 takes the run B C E and leaves A D; inverted it keeps that run. Key 9 matches
        // nothing, so the plain call changes nothing and the inverted one empties the list.
        list.RemoveByPriority(c.key, c.invert);
        EXPECT_EQ(s.Order(list), c.left);
    }
}

TEST(DrawList, WhereKeysMatchOrInvert) {
    Scene s;
    DrawList list;
    // Item i gets priority i, group i and tag i % 2, so A to D carry the tags 0, 1, 0, 1.
    for (int i = 0; i < 4; ++i) list.InsertAfterEquals(s.Make(i % 2), static_cast<uint32_t>(i), i);
    list.SetVisibleWhere(false, -1, -1, 1, false);  // tag 1: B, D
    EXPECT_TRUE(s.items[0]->IsVisible());
    EXPECT_FALSE(s.items[1]->IsVisible());
    EXPECT_FALSE(s.items[3]->IsVisible());
    list.SetVisibleWhere(false, 2, -1, -1, true);  // every priority but 2
    EXPECT_TRUE(s.items[2]->IsVisible());
    EXPECT_FALSE(s.items[0]->IsVisible());
    // The first key of RemoveWhere is the group, here equal to the priority, so C goes.
    list.RemoveWhere(2, -1, false);
    EXPECT_EQ(s.Order(list), "ABD");
    // An inverted call with two keys needs both to differ. D has group 3 but tag 1, so it stays.
    list.RemoveWhere(1, 1, true);  // group other than 1 and tag other than 1: A
    EXPECT_EQ(s.Order(list), "BD");
}

TEST(DrawList, DeletingADrawableLeavesTheListAndRepaintsItsArea) {
    LayerScene s;
    auto item = std::make_unique<RectItem>();
    item->Setup(10, 10, 0xFFFFFFFF, 5, 5);
    s.layer.GetDrawList()->Insert(item.get(), 0, 0);
    s.Drawn();
    // The drawable's destructor takes it off the list and hands over its last rect; the test makes
    // no call to the list.
    item.reset();
    EXPECT_TRUE(s.layer.GetDrawList()->IsEmpty());
    EXPECT_EQ(s.Dirty(), (std::vector<Rect>{{5, 5, 15, 15}}));
}

TEST(DrawList, ClearMarksNothingAndReleasesDrawables) {
    LayerScene s;
    RectItem* a = s.Make();
    s.layer.GetDrawList()->Insert(a, 0, 0);
    s.Drawn();
    // Clear empties the list as RemoveWhere(-1, -1, false) does, but gives the layer no rects. A
    // caller that wants the old pixels gone has to invalidate the area itself.
    s.layer.GetDrawList()->Clear();
    EXPECT_EQ(a->GetOwnerList(), nullptr);
    EXPECT_TRUE(s.Dirty().empty());
}

TEST(Drawable, DrawToKeepsTheDirtyFlag) {
    InitBlendTables();
    ImageSurface target;
    ASSERT_EQ(target.Create(8, 8, 32, 0), 0);
    // DrawTo paints outside the layer's repaint, so it must not use up the flag: a pending change
    // would then be missed by the next Redraw.
    for (bool dirty : {false, true}) {
        RectItem item;
        item.Setup(4, 4, 0xFF102030, 0, 0);
        item.SetDirty(dirty);
        EXPECT_EQ(item.DrawTo(&target), 0);
        EXPECT_EQ(item.IsDirty(), dirty);
        EXPECT_EQ(target.GetPixel(1, 1) & 0xFFFFFF, 0x102030u);
    }
}

TEST(Drawable, TakeDirtyReadsAndClearsOnce) {
    RectItem item;
    item.SetDirty(true);
    EXPECT_TRUE(item.TakeDirty());
    EXPECT_FALSE(item.TakeDirty());
    item.SetAlpha(item.GetAlpha());
    EXPECT_FALSE(item.IsDirty());  // an unchanged byte marks nothing
    // Hiding is a real change, so it marks the item again after the flag was taken above.
    item.SetVisible(0);
    EXPECT_TRUE(item.TakeDirty());
}

}  // namespace
}  // namespace pmk
