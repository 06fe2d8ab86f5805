/*
 * Checks the list that decides in which order items are drawn. Items write their names into a
 * shared log when they are drawn or restored, so a test compares the log with the expected order.
 * Larger priorities come first, and among equals the chosen insert method decides the place. An
 * item can be in one list at a time, and it knows that list as its owner, which the removal tests
 * rely on. A last test uses a real display object to check the scene that surrounds the drawing.
 */
#include "display/items/RenderList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/device/Display.h"
#include "display/items/RenderItem.h"
#include "tests/support/DesktopFixtures.h"

namespace pmk {
namespace {

using namespace platform;

// Records its draws into a shared log under its name and answers a chosen code.
class LoggingItem : public RenderItem {
public:
    LoggingItem(std::string name, std::vector<std::string>* log, int result = 0)
        : name_(std::move(name)), log_(log), result_(result) {}
    int GetKind() const override { return kImage; }
    int32_t GetX() const override { return x_; }
    int32_t GetY() const override { return y_; }
    void SetPosition(int32_t x, int32_t y) override { x_ = x, y_ = y; }
    void SetStretchSize(int32_t, int32_t) override {}
    void SetStretchSizeAndPosition(int32_t, int32_t, int32_t x, int32_t y) override { SetPosition(x, y); }
    void MoveBy(int32_t dx, int32_t dy) override { x_ += dx, y_ += dy; }
    bool HitTest(int32_t, int32_t, bool) const override { return false; }
    bool GetBounds(Rect* out) const override {
        *out = Rect{x_, y_, x_ + 10, y_ + 10};
        return true;
    }
    int Render(DirectDrawSurface*, const Rect*, Display*) override {
        // Hidden items log nothing and answer 0, the code that lets the list go on to the next
        // item.
        if (!IsVisible()) return 0;
        log_->push_back(name_);
        return result_;
    }
    int Restore() override {
        log_->push_back("restore " + name_);
        return result_;
    }

private:
    std::string name_;
    std::vector<std::string>* log_;
    int result_;
    int32_t x_ = 0, y_ = 0;
};

class RenderListTest : public ::testing::Test {
protected:
    // The list takes plain pointers and the fixture keeps ownership. Each item is allocated on its
    // own, so its address stays valid when the vector grows.
    LoggingItem* Item(const std::string& name, int result = 0) {
        items_.push_back(std::make_unique<LoggingItem>(name, &log_, result));
        return items_.back().get();
    }
    std::vector<std::string> Drawn() {
        // Clearing first makes the returned names those of this pass alone. The null arguments are
        // fine because LoggingItem ignores them.
        log_.clear();
        list_.RenderAll(nullptr, nullptr, nullptr);
        return log_;
    }

    // The order matters for destruction, which runs backwards: the list goes while its items still
    // exist, and the items go before the log they point to.
    std::vector<std::string> log_;
    std::vector<std::unique_ptr<LoggingItem>> items_;
    RenderList list_;
};

using Names = std::vector<std::string>;

TEST_F(RenderListTest, LargerPrioritiesDrawFirstAndEqualsKeepInsertionOrder) {
    ASSERT_EQ(list_.Insert(Item("a5"), 5, 0), 0);
    ASSERT_EQ(list_.Insert(Item("b5"), 5, 0), 0);
    ASSERT_EQ(list_.Insert(Item("c1"), 1, 0), 0);
    EXPECT_EQ(Drawn(), (Names{"a5", "b5", "c1"}));
    // Insert puts an item after those of equal priority; this variant puts it in front of them, so
    // d5 passes both a5 and b5.
    ASSERT_EQ(list_.InsertBeforeEquals(Item("d5"), 5, 0), 0);
    EXPECT_EQ(Drawn(), (Names{"d5", "a5", "b5", "c1"}));
    ASSERT_EQ(list_.Insert(Item("e9"), 9, 0), 0);
    ASSERT_EQ(list_.Insert(Item("f0"), 0, 0), 0);
    EXPECT_EQ(Drawn(), (Names{"e9", "d5", "a5", "b5", "c1", "f0"}));
}

TEST_F(RenderListTest, PrioritiesCompareUnsigned) {
    list_.Insert(Item("small"), 1, 0);
    // As a signed number 0x80000000 would be negative and sort last; compared unsigned it is
    // larger than 1 and draws first.
    list_.Insert(Item("huge"), 0x80000000u, 0);
    EXPECT_EQ(Drawn(), (Names{"huge", "small"}));
}

TEST_F(RenderListTest, InsertRefusals) {
    RenderList other;
    LoggingItem* a = Item("a");
    EXPECT_EQ(list_.Insert(nullptr, 1, 0), RenderList::kNullItem);
    ASSERT_EQ(list_.Insert(a, 1, 0), 0);
    EXPECT_EQ(list_.Insert(a, 2, 0), RenderList::kAlreadyListed);
    // The refusal holds across lists as well: an item owned by one list can't enter another until
    // it has been removed.
    EXPECT_EQ(other.InsertBeforeEquals(a, 2, 0), RenderList::kAlreadyListed);
    EXPECT_EQ(a->GetOwnerList(), &list_);
    EXPECT_EQ(Drawn(), (Names{"a"}));
}

TEST_F(RenderListTest, SetPriorityMovesOrKeeps) {
    LoggingItem* a = Item("a");
    LoggingItem* b = Item("b");
    LoggingItem* c = Item("c");
    list_.Insert(a, 5, 0);
    list_.Insert(b, 5, 0);
    list_.Insert(c, 3, 0);
    // With the last argument true, an unchanged priority leaves the item where it is and the
    // answer is false. With false, the item is taken out and inserted again, which moves a behind
    // b.
    EXPECT_FALSE(list_.SetPriority(a, 5, true));
    EXPECT_EQ(Drawn(), (Names{"a", "b", "c"}));
    EXPECT_TRUE(list_.SetPriority(a, 5, false));  // re-inserted after its equals
    EXPECT_EQ(Drawn(), (Names{"b", "a", "c"}));
    EXPECT_TRUE(list_.SetPriorityBeforeEquals(c, 5, false));
    EXPECT_EQ(Drawn(), (Names{"c", "b", "a"}));
    EXPECT_FALSE(list_.SetPriority(nullptr, 1, false));
    // An item that was never inserted is refused like a null one, rather than being added.
    EXPECT_FALSE(list_.SetPriority(Item("stranger"), 1, false));
}

TEST_F(RenderListTest, RemovalsByPriorityGroupAndDeletion) {
    list_.Insert(Item("g5a"), 7, 5);
    list_.Insert(Item("g6"), 7, 6);
    list_.Insert(Item("p4a"), 4, 5);
    list_.Insert(Item("p4b"), 4, 1);
    list_.Insert(Item("g5b"), 2, 0x105);  // only the low byte is stored
    // The argument is cut to its low byte too, so 0x105 matches every item stored with group 5:
    // g5a, p4a and g5b, whatever their priority.
    list_.RemoveByGroup(0x105);
    EXPECT_EQ(Drawn(), (Names{"g6", "p4b"}));
    EXPECT_EQ(items_[0]->GetOwnerList(), nullptr);
    list_.RemoveByPriority(4);
    EXPECT_EQ(Drawn(), (Names{"g6"}));
    items_[1].reset();  // a deleted item leaves its list first
    EXPECT_EQ(list_.Head(), nullptr);
}

TEST_F(RenderListTest, SetVisibleWhereMatchesPriorityAndGroup) {
    list_.Insert(Item("a"), 3, 1);
    list_.Insert(Item("b"), 3, 2);
    list_.Insert(Item("c"), 4, 1);
    // A value of -1 matches anything, so this hides a and b by priority alone.
    list_.SetVisibleWhere(false, 3, -1);
    EXPECT_EQ(Drawn(), (Names{"c"}));
    // This shows group 1 at any priority, as 0x101 has the low byte 1. Item b is in group 2 and
    // stays hidden.
    list_.SetVisibleWhere(true, -1, 0x101);
    EXPECT_EQ(Drawn(), (Names{"c", "a"}));
}

TEST_F(RenderListTest, RenderAndRestoreStopAtTheFirstFailure) {
    list_.Insert(Item("first"), 3, 0);
    list_.Insert(Item("needs a device", 2), 2, 0);
    list_.Insert(Item("never"), 1, 0);
    log_.clear();
    // The failing item's own code is passed on, and the item of lower priority is not reached.
    EXPECT_EQ(list_.RenderAll(nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(log_, (Names{"first", "needs a device"}));
    log_.clear();
    EXPECT_EQ(list_.RestoreAll(), 2);
    EXPECT_EQ(log_, (Names{"restore first", "restore needs a device"}));
    items_[1]->SetVisible(false);  // a hidden item never stops the loop
    EXPECT_EQ(Drawn(), (Names{"first", "never"}));
}

TEST_F(RenderListTest, ClearKeepsTheItems) {
    LoggingItem* a = Item("a");
    list_.Insert(a, 1, 0);
    list_.Clear();
    EXPECT_EQ(a->GetOwnerList(), nullptr);
    // The second insert works only because Clear also reset the item's owner; otherwise it would
    // be refused as already listed.
    EXPECT_EQ(list_.Insert(a, 1, 0), 0);
}

TEST(RenderListSceneTest, EmptyListBeginsAndEndsASceneOnTheDevice) {
    testsupport::DesktopScope desktop;
    Display display;
    ASSERT_EQ(display.DirectDrawDevice::Open(false, true, nullptr, nullptr, 0, 0, 0, 0, false, false, false), 0);
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = 32;
    desc.dwHeight = 32;
    // The surface needs the 3D capability because the rendering device is created on it next.
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    DirectDrawSurface* target = nullptr;
    ASSERT_EQ(display.GetDirectDraw()->CreateSurface(&desc, &target, nullptr), DD_OK);
    ASSERT_EQ(display.CreateDevice(target, nullptr, false), 0);
    RenderList list;
    EXPECT_EQ(list.RenderAll(target, nullptr, &display), 0);
    // One scene was begun and also ended, even though there was no item to draw.
    EXPECT_EQ(display.GetDevice()->Scenes(), 1);
    EXPECT_FALSE(display.GetDevice()->InScene());
    display.GetDevice()->SetBeginSceneFails(true);
    // A scene that can't begin gives -1, apart from the positive codes that items answer with in
    // these tests.
    EXPECT_EQ(list.RenderAll(target, nullptr, &display), -1);
    // The device was created on the target, so it is released before it.
    display.ReleaseDevice();
    target->Release();
}

}  // namespace
}  // namespace pmk
