/*
 * Checks how the scene keeps its backgrounds and sprites, on two sides: side 0 is shown by
 * ScreenLayer() and side 1 by BackLayer(). A test makes a picture file with Picture(), loads it by
 * the returned name, then compares return codes, the slot's record, raw pixels and what the
 * display layer reports. Record and layer must agree after each change, because the layer holds a
 * plain pointer to the slot's image. Sprites are addressed by index, side and group, and
 * CopySceneToBack() makes both sides share images until one of them is changed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "display/scene/DrawList.h"
#include "tests/adv/scene/SceneFixture.h"

namespace pmk {
namespace {

using testsupport::SceneTest;

using SceneLayers = SceneTest;

// The table is a flat run of groups ended by 0: -1, -2 and -3 open the groups for the letters A, B
// and C, and the numbers after them are the members. A match gives 1 for A and 2 for B or C,
// anything else 0. BG12B finds 12 in group -2 and gets 2, while BG13B is not listed there and gets
// 0. Case, a folder, a leading zero and a plus sign do not matter, but the name proper must begin
// with BG.
TEST_F(SceneLayers, BackgroundVariantFollowsTheTable) {
    struct Case {
        const char* name;
        std::vector<int32_t> table;
        int32_t variant;
    } cases[] = {
        {"BG12B", {-2, 12, -3, 0}, 2},  {"BG13B", {-2, 12, -3, 0}, 0},
        {"BG13B", {-2, -3, 0}, 2},  // an empty group holds every number
        {"bg7a", {-1, 7, 0}, 1},        {"EV\\BG07C", {-3, 7, 0}, 2},
        {"BG+7A", {-1, 7, 0}, 1},       {"BG7D", {-1, -2, -3, 0}, 0},  // no letter number
        {"BGA", {-1, -2, 0}, 0},                                       // no digits
        {"BG7A", {-2, 7, 0}, 0},                                       // no group for the letter
        {"BG7A", {-1, 7, 0, -1, 8}, 1}, {"XBG7A", {-1, 7, 0}, 0},
    };
    for (const Case& c : cases) {
        scene->variantTable = &c.table;
        scene->SetBgColour(0, 0);  // the same name twice would keep the first result
        scene->SetBgImage(c.name, 0);
        EXPECT_EQ(scene->Bg(0).variant, c.variant) << c.name;
    }
    scene->variantTable = nullptr;
    scene->SetBgImage("BG12B", 1);
    EXPECT_EQ(scene->Bg(1).variant, 0) << "no table";
}

// Loading is skipped only when the name matches, whatever its case, and the picture is still as
// loaded. A tone changes the pixels in place, so the same name must then read the file again and
// set the tone back to 0.
TEST_F(SceneLayers, SameBackgroundTwiceKeepsTheImageUntilItsLookChanged) {
    const std::string name = Picture("BG01", 1024, 576);
    ASSERT_EQ(scene->SetBgImage(name.c_str(), 0), 0);
    // Goes through the slot on each call, so it reads whichever image is loaded at that moment; a
    // pointer kept from before a reload could dangle.
    const auto pixel = [&] { return *reinterpret_cast<const uint32_t*>(scene->Bg(0).image->GetRowPointer(5)); };
    const uint32_t original = pixel();
    // Marked pixels tell a reload apart: a reload brings the file's back.
    scene->Bg(0).image->FillArgb(0, 5, 1, 1, 0xFF010203);
    ASSERT_EQ(scene->SetBgImage("bg01.ozg", 0), 0);
    EXPECT_EQ(pixel(), 0xFF010203u) << "same name in another case: not reloaded";

    ASSERT_EQ(scene->SetBgTone(1, false, false, false, 0), 0);
    ASSERT_EQ(scene->SetBgImage(name.c_str(), 0), 0);
    EXPECT_EQ(pixel(), original) << "reloaded after a tone";
    EXPECT_EQ(scene->Bg(0).tone, 0);
    ImageBase* shown = nullptr;
    ScreenLayer()->GetBackground(&shown, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(shown, scene->Bg(0).image.Get()) << "the layer shows the loaded picture";
    // Unlike SetBgColour(), this changes only the layer's background pixel and leaves the image in
    // the slot.
    scene->SetBgColourValue(0x445566, 0);
    ScreenLayer()->GetBackground(&shown, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(shown, scene->Bg(0).image.Get()) << "a colour value keeps the picture";
    EXPECT_EQ(ScreenLayer()->GetBackgroundPixel(), 0x445566u);

    // A failed load does not fall back to the earlier picture: the slot is emptied, and the layer
    // has to let go of its pointer as well.
    EXPECT_EQ(scene->SetBgImage("MISSING.OZG", 0), 1);
    EXPECT_FALSE(scene->Bg(0).image);
    ScreenLayer()->GetBackground(&shown, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(shown, nullptr);
}

// Tone 1 is grey, 2 sepia and 3 negative; 0 leaves the colours alone, so that a call can change
// only the mirroring. Without an image the call returns 1.
TEST_F(SceneLayers, TonesFollowTheirRules) {
    const std::string name = Picture("BG02", 16, 8);
    ASSERT_EQ(scene->SetBgTone(1, false, false, false, 0), 1) << "no image";
    ASSERT_EQ(scene->SetBgImage(name.c_str(), 0), 0);
    const auto pixel = [&] { return *reinterpret_cast<const uint32_t*>(scene->Bg(0).image->GetRowPointer(3)); };
    const uint32_t before = pixel();

    EXPECT_EQ(scene->SetBgTone(3, false, false, false, 0), 0);
    EXPECT_NE(pixel(), before);
    // The negative undoes itself, so the second call must bring back both the exact pixels and the
    // recorded tone 0. A record left at 3 would make the next load of the same name read the file
    // needlessly.
    EXPECT_EQ(scene->SetBgTone(3, false, false, false, 0), 0);
    EXPECT_EQ(pixel(), before) << "negative twice restores the picture";
    EXPECT_EQ(scene->Bg(0).tone, 0);

    EXPECT_EQ(scene->SetBgTone(2, false, false, false, 0), 0);
    // Grey is refused with 2 once sepia is applied, and the record keeps the tone the pixels
    // really have.
    EXPECT_EQ(scene->SetBgTone(1, false, false, false, 0), 2) << "grey after sepia";
    EXPECT_EQ(scene->Bg(0).tone, 2);

    EXPECT_EQ(scene->SetBgTone(0, true, false, false, 0), 0);
    EXPECT_EQ(scene->Bg(0).mirror1, 1);
    EXPECT_EQ(scene->SetBgTone(0, true, false, false, 0), 0);
    EXPECT_EQ(scene->Bg(0).mirror1, 0) << "mirrors toggle";
}

// The bars take 72 rows each: rows 0 to 71 and 504 to 575 of 576, which leaves 432 rows of
// picture. The rows on both sides of each edge are read, so a bar one row too thick or too thin
// can be noticed.
TEST_F(SceneLayers, LetterboxBlacksTheBarsAndBlocksTheFilter) {
    const std::string name = Picture("BG03", 1024, 576);
    ASSERT_EQ(scene->SetBgImage(name.c_str(), 0), 0);
    ASSERT_EQ(scene->SetBgTone(0, false, false, true, 0), 0);
    const auto at = [&](int y) { return *reinterpret_cast<const uint32_t*>(scene->Bg(0).image->GetRowPointer(y)); };
    EXPECT_EQ(at(0), 0u);
    EXPECT_EQ(at(71), 0u);
    EXPECT_EQ(at(504), 0u);
    EXPECT_EQ(at(575), 0u);
    // Joined with OR because a single picture pixel may be black by itself; one non-zero value
    // among the three is enough.
    EXPECT_NE(at(72) | at(300) | at(503), 0u);
    // With the bars in place the filter is refused with 2.
    EXPECT_EQ(scene->SetBgFilter(0, 0), 2);
}

// A plain colour resets the whole slot, not just its image: name, offset and view rectangle go
// too, so nothing of the old picture's placing reaches the next one. A view[0] of -1 means that no
// view rectangle is set.
TEST_F(SceneLayers, ColourEmptiesTheBackground) {
    const std::string name = Picture("BG04", 16, 16);
    ASSERT_EQ(scene->SetBgImage(name.c_str(), 1), 0);
    scene->SetBgOffset(5, 6, 1);
    scene->SetBgColour(0x123456, 1);
    const BgSlotRecord& r = scene->Bg(1);
    EXPECT_FALSE(r.image);
    EXPECT_STREQ(r.name, "");
    EXPECT_EQ(r.colour, 0x123456u);
    EXPECT_EQ(r.offsetX, 0);
    EXPECT_EQ(r.view[0], -1);
    // The top byte is masked off, so only the red, green and blue parts are compared.
    EXPECT_EQ(BackLayer()->GetBackgroundPixel() & 0xFFFFFF, 0x123456u);
}

TEST_F(SceneLayers, FailedSpriteLoadLeavesAnEmptySlot) {
    // The arguments are index, name, side, group and whether to bring the sprite to the front.
    // Result 2 means that the file could not be loaded, 1 that the index is outside the group, and
    // -1 that there was nothing to clear.
    EXPECT_EQ(scene->SetSpriteImage(0, "NOSUCH.OZG", 0, 0, false), 2);
    const SpriteSlotRecord* slot = scene->GetSpriteSlotRecord(0, 0, 0);
    EXPECT_EQ(slot->character, -1);
    EXPECT_EQ(slot->alpha, 255);
    EXPECT_FALSE(slot->sprite);
    EXPECT_EQ(scene->SetSpriteImage(0, nullptr, 0, 0, false), -1) << "clearing an empty slot";
    EXPECT_EQ(scene->SetSpriteImage(5, "X", 0, 0, false), 1) << "group 0 has five slots";
    EXPECT_EQ(scene->SetSpriteImage(3, "X", 0, 1, false), 1) << "group 1 has three";
}

// The slot's origin is the bottom centre of the 1024 by 576 screen less the picture's own origin:
// 512 - 30 = 482 and 576 - 90 = 486. A sprite stands at its place less that origin, so a centred
// one lands at (30, 90), its own stored position.
TEST_F(SceneLayers, SpriteTakesItsOriginAndName) {
    const std::string name = Picture("chr01m", 40, 100, 30, 90);
    ASSERT_EQ(scene->SetSpriteImage(1, name.c_str(), 0, 0, false), 0);
    const SpriteSlotRecord* slot = scene->GetSpriteSlotRecord(1, 0, 0);
    // The record keeps the name in capitals, although the picture was made as chr01m.
    EXPECT_STREQ(slot->name, "CHR01M.OZG");
    EXPECT_EQ(slot->character, 8);
    EXPECT_EQ(slot->originX, 512 - 30);
    EXPECT_EQ(slot->originY, 576 - 90);
    EXPECT_EQ(slot->sprite->GetOwnerList(), ScreenLayer()->GetDrawList());

    ASSERT_EQ(scene->PlaceSprite(1, 0, false, 0, 0), 0);
    EXPECT_EQ(slot->sprite->GetX(), 512 - slot->originX);
    EXPECT_EQ(slot->sprite->GetY(), 576 - slot->originY);
}

TEST_F(SceneLayers, PlaceOutsidePutsThePictureOffScreen) {
    const std::string name = Picture("CHR02M", 40, 100, 30, 90);
    ASSERT_EQ(scene->SetSpriteImage(0, name.c_str(), 0, 0, false), 0);
    const SpriteSlotRecord* slot = scene->GetSpriteSlotRecord(0, 0, 0);
    // With the slot's origin at (482, 486) the usual corner is (30, 90). Going outside replaces
    // one coordinate and keeps the other: place 0 gives (30, 576), place 1 gives (-40, 90), the
    // picture being 40 wide, and place 2 gives (1024, 90).
    struct Case {
        int place;
        int32_t left, top;
    } cases[] = {
        {0, 512 - slot->originX, 576},   // just below the bottom
        {1, -40, 576 - slot->originY},   // just off the left edge
        {2, 1024, 576 - slot->originY},  // just off the right edge
    };
    for (const Case& c : cases) {
        ASSERT_EQ(scene->PlaceSprite(0, c.place, true, 0, 0), 0);
        EXPECT_EQ(slot->sprite->GetX(), c.left) << c.place;
        EXPECT_EQ(slot->sprite->GetY(), c.top) << c.place;
    }
    EXPECT_EQ(scene->PlaceSprite(1, 0, false, 0, 0), 2) << "no image";
    // Index 9 does not exist in the group, which is reported as 1, apart from the 2 for an empty
    // slot.
    EXPECT_EQ(scene->MoveSprite(9, 0, 0, 0, 0), 1);
}

// Script places at the ends of the 32-bit range, taken with the picture's
// origin, hold at the range's end instead of wrapping onto the screen.
TEST_F(SceneLayers, SpritePlacesAtTheEndsOfTheRangeHoldThere) {
    // The negative origin makes the slot's origin 512 + 30 = 542, so that adding it to INT32_MAX
    // goes past the range; a positive one above 512 would be needed to test the other end.
    const std::string name = Picture("CHR09M", 40, 100, -30, 90);
    ASSERT_EQ(scene->SetSpriteImage(0, name.c_str(), 0, 0, false), 0);
    const SpriteSlotRecord* slot = scene->GetSpriteSlotRecord(0, 0, 0);
    ASSERT_EQ(slot->originX, 512 + 30);
    struct Case {
        int32_t x, y, slotX, slotY;
    } cases[] = {
        {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN + 576 - 90},
        {INT32_MIN, INT32_MAX, INT32_MIN + 542, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        ASSERT_EQ(scene->MoveSprite(0, c.x, c.y, 0, 0), 0);
        // The slot keeps the place plus the origin, held at the limit, while the sprite gets the
        // script's value unchanged. Working the sprite's position back from the held sum would
        // give INT32_MAX - 542 instead.
        EXPECT_EQ(slot->x, c.slotX);
        EXPECT_EQ(slot->y, c.slotY);
        EXPECT_EQ(slot->sprite->GetX(), c.x);
        EXPECT_EQ(slot->sprite->GetY(), c.y);
    }
    ASSERT_EQ(scene->SetBgImage(Picture("BG09", 64, 48).c_str(), 0), 0);
    // The view is stored as edges, so right and bottom are sums that can overflow too: INT32_MAX -
    // 10 + 100 stops at INT32_MAX, and INT32_MIN + 10 - 100 at INT32_MIN.
    scene->SetBgViewRect(INT32_MAX - 10, INT32_MIN + 10, 100, -100, 0);
    EXPECT_EQ(scene->Bg(0).view[2], INT32_MAX);
    EXPECT_EQ(scene->Bg(0).view[3], INT32_MIN);
}

// Slots of group 1 share the values 10000, 10100 and 10200. Reordering only hands these values
// round, so no two sprites tie and the group never leaves its range.
TEST_F(SceneLayers, ReorderingKeepsTheGroupsPrioritiesAPermutation) {
    const std::string name = Picture("CHR03M");
    for (int k = 0; k < 3; ++k) ASSERT_EQ(scene->SetSpriteImage(k, name.c_str(), 0, 1, false), 0);
    const auto priorities = [&] {
        std::vector<uint32_t> p;
        for (int k = 0; k < 3; ++k) p.push_back(scene->GetSpriteSlotRecord(k, 0, 1)->priority);
        return p;
    };
    ASSERT_EQ(priorities(), (std::vector<uint32_t>{10000, 10100, 10200}));
    // Slot 2 takes 10000, and the two that were ahead of it each move back by 100.
    ASSERT_EQ(scene->BringSpriteToFront(2, 0, 1, true), 0);
    EXPECT_EQ(priorities(), (std::vector<uint32_t>{10100, 10200, 10000}));
    // Drawn from the tail: the lowest value is drawn last, over the others.
    EXPECT_EQ(ScreenLayer()->GetDrawList()->Head()->drawable, scene->GetSpriteSlotRecord(2, 0, 1)->sprite.get());

    ASSERT_EQ(scene->SendSpriteToBack(2, 0, 1, true), 0);
    EXPECT_EQ(priorities(), (std::vector<uint32_t>{10000, 10100, 10200}));
    // Index 0 on side 1 was never loaded, so there is nothing to reorder.
    EXPECT_EQ(scene->BringSpriteToFront(0, 1, 1, true), 2) << "no sprite on the back scene";
}

TEST_F(SceneLayers, LoadingToFrontPushesTheOthersBack) {
    const std::string name = Picture("CHR04M");
    for (int k = 0; k < 3; ++k) ASSERT_EQ(scene->SetSpriteImage(k, name.c_str(), 0, 2, false), 0);
    const std::string other = Picture("CHR05M");
    // Slot 1 takes 30000 and pushes slot 0 back to 30100. Slot 2 was already behind it and keeps
    // 30200, so only the sprites passed on the way change.
    ASSERT_EQ(scene->SetSpriteImage(1, other.c_str(), 0, 2, true), 0);
    EXPECT_EQ(scene->GetSpriteSlotRecord(0, 0, 2)->priority, 30100u);
    EXPECT_EQ(scene->GetSpriteSlotRecord(1, 0, 2)->priority, 30000u);
    EXPECT_EQ(scene->GetSpriteSlotRecord(2, 0, 2)->priority, 30200u);
}

TEST_F(SceneLayers, ToneAfterCopyingTheSceneGivesTheOtherSceneItsOwnPixels) {
    const std::string bg = Picture("BG05", 32, 16);
    const std::string chr = Picture("CHR06M", 16, 16);
    ASSERT_EQ(scene->SetBgImage(bg.c_str(), 0), 0);
    ASSERT_EQ(scene->SetSpriteImage(0, chr.c_str(), 0, 0, false), 0);
    scene->CopySceneToBack();
    // Both sides must really share one image here, or the later checks for separate pixels would
    // prove nothing.
    ASSERT_EQ(scene->Bg(1).image.Get(), scene->Bg(0).image.Get());
    SpriteSlotRecord* front = scene->GetSpriteSlotRecord(0, 0, 0);
    SpriteSlotRecord* backSlot = scene->GetSpriteSlotRecord(0, 1, 0);
    ASSERT_EQ(backSlot->image.Get(), front->image.Get());
    EXPECT_STREQ(backSlot->name, "CHR06M.OZG");
    const uint32_t bgPixel = *reinterpret_cast<const uint32_t*>(scene->Bg(0).image->GetRowPointer(2));
    const uint32_t spPixel = *reinterpret_cast<const uint32_t*>(front->image->GetRowPointer(2));

    // Toning writes into the image, so a shared one must be copied first; otherwise the change
    // made on side 1 would show on side 0 as well.
    ASSERT_EQ(scene->SetBgTone(3, false, false, false, 1), 0);
    ASSERT_EQ(scene->SetSpriteTone(0, 3, false, false, 1, 0), 0);
    EXPECT_NE(scene->Bg(1).image.Get(), scene->Bg(0).image.Get());
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(scene->Bg(0).image->GetRowPointer(2)), bgPixel);
    EXPECT_NE(*reinterpret_cast<const uint32_t*>(scene->Bg(1).image->GetRowPointer(2)), bgPixel);
    EXPECT_NE(backSlot->image.Get(), front->image.Get());
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(front->image->GetRowPointer(2)), spPixel);
    // Each layer must point at its own slot's image after the split. A back layer still holding
    // the shared picture would show it without the tone.
    ImageBase* shown = nullptr;
    ScreenLayer()->GetBackground(&shown, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(shown, scene->Bg(0).image.Get()) << "the screen shows the copy it was given";
    BackLayer()->GetBackground(&shown, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(shown, scene->Bg(1).image.Get());
}

TEST_F(SceneLayers, SharedImageIsFreedOnceByBothScenes) {
    const std::string bg = Picture("BG06", 16, 16);
    ASSERT_EQ(scene->SetBgImage(bg.c_str(), 0), 0);
    scene->CopySceneToBack();
    // A plain pointer that adds no claim, so the counts below are the slots' own. It must not be
    // followed after the second SetBgColour().
    SceneImage* shared = scene->Bg(0).image.Get();
    // RefCount() counts the claims beyond the first: two holders read as 1, and a single holder as
    // 0 while the image is still alive.
    EXPECT_EQ(shared->RefCount(), 1) << "two claims";
    scene->SetBgColour(0, 0);
    EXPECT_EQ(scene->Bg(1).image.Get(), shared);
    EXPECT_EQ(shared->RefCount(), 0);
    scene->SetBgColour(0, 1);  // the last claim: freed here, once (ASan watches)
    EXPECT_FALSE(scene->Bg(1).image);
}

TEST_F(SceneLayers, ClearingEmptiesEverySlotOfTheScene) {
    const std::string name = Picture("CHR07M");
    ASSERT_EQ(scene->SetSpriteImage(0, name.c_str(), 0, 0, false), 0);
    EXPECT_EQ(scene->GetSpriteSlotRecord(0, 0, 0)->character, 8);
    // The -1 stands where a group number would. Clearing must reset the record and also take the
    // sprite out of the layer's draw list, whose head is null afterwards.
    scene->ClearSprites(0, -1);
    EXPECT_EQ(scene->GetSpriteSlotRecord(0, 0, 0)->character, -1);
    EXPECT_EQ(ScreenLayer()->GetDrawList()->Head(), nullptr);
}

}  // namespace
}  // namespace pmk
