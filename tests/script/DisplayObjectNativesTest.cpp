// Display object natives over a display of their own: creation through the
// factory, handles by family then kind, data read from script memory inside
// its block, fills and patterns, and the transitions of canvases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/device/Canvas.h"
#include "display/device/DDrawImageSurface.h"
#include "display/items/RenderItem.h"
#include "display/scene/Layer.h"
#include "display/scene/RectItem.h"
#include "effects/base/CanvasLookup.h"
#include "graphics/DevicePixelFormat.h"
#include "graphics/ImageSurface.h"
#include "platform/files/GlobalMemory.h"
#include "resources/TcpObjectManager.h"
#include "script/natives/DisplayObjectNatives.h"
#include "script/natives/ScriptObjectLookup.h"
#include "script/natives/ScriptHandleTable.h"
#include "tests/script/DisplayNativeFixture.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/DesktopFixtures.h"
#include "tests/support/FakeDirect3D.h"
#include "tests/support/FakeTextDevice.h"
#include "tests/support/FakeTransition.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/ScriptTestRunner.h"
#include "tests/support/SobAssembler.h"

namespace pmk::testsupport {
namespace {

// Made up here rather than answered by a native, so a lookup has to refuse it on the number alone.
constexpr int32_t kForged = 0x4ABCDE12;

class DisplayObjectNatives : public DisplayNativeTest {
protected:
    // Answers null once the object is destroyed. Pixel uses what it finds without a check, so it
    // needs the handle of a live object.
    ImageBase* Object(int32_t handle) { return Resolve<ImageBase>(handle); }
    Canvas* CanvasOf(int32_t handle) { return GetImageCanvas(Object(handle)); }
    uint32_t Pixel(int32_t handle, int32_t x, int32_t y) { return DrawingImage(Object(handle))->GetPixel(x, y); }
    // A 2 x 2 bitmap file in a block of its own.
    uint32_t BmpBlock(std::vector<uint8_t>* bytes = nullptr) {
        BmpSpec spec;
        spec.width = 2;
        // A negative height marks a bitmap stored top row first, so the colours are listed in
        // reading order: pixel (1, 0) is the second one, 0x00FF00.
        spec.height = -2;
        const std::vector<uint8_t> file = BuildBmp(spec, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
        if (bytes) *bytes = file;
        // The block is exactly as long as the file, which lets a test run past its end just by
        // adding to the size.
        const uint32_t block = Arena().Allocate(static_cast<uint32_t>(file.size()));
        std::memcpy(Arena().Ptr(block), file.data(), file.size());
        return block;
    }
};

TEST_F(DisplayObjectNatives, NoObjectAnswersEachRowsResult) {
    RectItem sprite;
    const int32_t destroyed = Image();
    // Native 243 takes the address of a variable, not a handle. It clears that variable in script
    // memory, while the constant above keeps the old number for use as a stale handle.
    const uint32_t var = Int(destroyed);
    ASSERT_EQ(Call(243, {A(var)}), 0);
    const std::pair<const char*, int32_t> handles[] = {
        {"zero", 0},
        {"destroyed", destroyed},
        {"font", GdiFontHandle()},
        {"sprite", ScriptHandles().HandleOf<Drawable>(&sprite)},
        {"forged", kForged},
    };
    // A live image fills the other operand, so a refusal can come from nothing but the handle
    // under test.
    const int32_t image = Image();
    struct Row {
        uint32_t native;
        std::vector<int32_t> rest;
        int32_t result;
    } rows[] = {
        {240, {1}, 0},
        {244, {}, 0},
        {245, {}, 0},
        {246, {0, 0}, -1},
        {247, {1, 2, 3}, -1},
        {248, {}, -1},
        {249, {}, 0},
        {250, {}, 0},
        {251, {1, 2, 3}, -1},
        {253, {image}, -1},
        {254, {}, 0},
        {255, {1}, 0},
        {256, {A(Str("fake")), 0, 0}, -1},
        {257, {}, 0},
        {258, {}, 0},
        {259, {}, 0},
    };
    // Five handles against sixteen rows make 80 calls. The handle goes in slot 0, followed by the
    // row's remaining slots, and a bad one must give the listed answer without faulting the
    // script.
    for (const auto& [what, handle] : handles) {
        for (const Row& row : rows) {
            std::vector<int32_t> slots{handle};
            slots.insert(slots.end(), row.rest.begin(), row.rest.end());
            EXPECT_EQ(Call(row.native, slots), row.result) << row.native << " with " << what;
            EXPECT_FALSE(faulted) << row.native;
        }
        // Patterns: a missing source or destination, or one of another kind.
        EXPECT_EQ(Call(252, {0, image, handle, 256, 0, 0, 0}), -1) << what;
        EXPECT_EQ(Call(252, {0, handle, image, 256, 0, 0, 0}), -1) << what;
    }
}

TEST_F(DisplayObjectNatives, CreatedObjectsCarryTheOwnerTagAndTheirKind) {
    // Sets the owner tag that objects created afterwards carry; the loop below reads the same 5
    // back from each of them.
    ASSERT_EQ(Call(201, {5}), 0);
    const int32_t font = GdiFontHandle();
    // The text image is 16 wide because the fake font at height 16 gives two characters 8 pixels
    // each.
    struct Case {
        const char* what;
        int32_t handle;
        uint8_t kind;
        int32_t width, height;
    } cases[] = {
        {"image", Image(12, 4), 4, 12, 4},
        {"8-bit image", Image(3, 4, 8), 4, 3, 4},
        {"canvas", DcCanvas(6, 4), 9, 6, 4},
        {"memory canvas", MemoryCanvas(7, 4), 10, 7, 4},
        {"text image", Call(236, {A(Str("ab")), font, 0}), 4, 16, 16},
    };
    for (const Case& c : cases) {
        ImageBase* object = Object(c.handle);
        ASSERT_NE(object, nullptr) << c.what;
        EXPECT_EQ(object->GetKind(), c.kind) << c.what;
        EXPECT_EQ(object->GetOwnerTag(), 5u) << c.what;
        EXPECT_EQ(Call(244, {c.handle}), c.width) << c.what;
        EXPECT_EQ(Call(245, {c.handle}), c.height) << c.what;
    }
    // Failures create nothing and answer 0.
    const size_t before = display.Resources().size();
    // Each call fails for its own reason: 24 bits per pixel, a width of 0, a forged font, and a
    // font handle where an image is copied. The unchanged resource count shows that no half-made
    // object stays behind.
    EXPECT_EQ(Call(231, {8, 8, 24, 0}), 0);
    EXPECT_EQ(Call(238, {0, 8, 32, 1}), 0);
    EXPECT_EQ(Call(236, {A(Str("ab")), kForged, 0}), 0);  // a handle that names no font
    EXPECT_EQ(Call(237, {font, 0}), 0);
    EXPECT_EQ(display.Resources().size(), before);
    // Render surfaces and textures are not made by this display.
    EXPECT_EQ(Call(226, {8, 8, 32, 1}), 0);

    const int32_t copy = Call(237, {cases[0].handle, 0});
    ASSERT_NE(copy, 0);
    // The copy must be a second object with the source's width of 12, not another handle to the
    // same one.
    EXPECT_NE(Object(copy), Object(cases[0].handle));
    EXPECT_EQ(Call(244, {copy}), 12);
}

// A script that makes 1024-square pictures until one is refused: the budget
// of mapped blocks ends it with a 0 answer, not the process's last mapping.
TEST_F(DisplayObjectNatives, AnEndlessImageCreatorIsRefusedAtTheBudget) {
    // Each pass calls 231 with the same arguments. A 0 answer leads to done; otherwise made is
    // raised by one and the loop starts over, so made ends as the number of pictures granted.
    SobAssembler creator;
    creator.Label("loop")
        .Op(5, {NativeRef(231), Ref("args"), Ref("r")})
        .Op(32, {Ref("r"), Ref("c")})
        .Op(30, {Named(Val(0), "c"), Ref("done")})
        .Op(26, {Ref("made")})
        .Op(6, {Ref("loop")})
        .Label("done")
        .Op(1)
        .Data("args", {Val(1024), Val(1024), Val(32), Val(0)})
        .Data("r", {Val(0)})
        .Data("made", {Val(0)});
    // The budget belongs to the whole process. The use measured here is the baseline that the
    // limits below are added to, since other blocks may already be mapped.
    const platform::MappedBlockBudget saved = platform::GetMappedBlockBudget();
    const platform::MappedBlockBudget use = platform::GetMappedBlockUse();
    // Runs the creator under a budget; the pictures it made.
    auto made = [&](const platform::MappedBlockBudget& budget) {
        ScriptTestRunner runner;
        runner.Handle(231, &Native_CreateImage);
        runner.Add("SCRIPT\\T.SOB", creator.Module());
        EXPECT_EQ(runner.Host().LoadModule("SCRIPT\\T.SOB", nullptr), 0);
        // The limit is in force just for the run: the module is loaded before it, and the saved
        // budget returns straight after, so a failed expectation cannot leave later tests under
        // it.
        platform::SetMappedBlockBudget(budget);
        EXPECT_EQ(runner.Host().RunUntilRequest(), ScriptHostBase::kEnded);
        platform::SetMappedBlockBudget(saved);
        return runner.Host().ReadWord(runner.Host().GetModuleCodeBase() + creator.Offset("made"));
    };
    // The byte limit is out of reach here, so blocks decide: 8 more than the baseline allow 8
    // pictures, one block each.
    EXPECT_EQ(made({use.blocks + 8, SIZE_MAX / 2}), 8);
    // The cost of a picture is measured from the eight still alive rather than computed, so
    // rounding in the mapping is included. They are destroyed only afterwards, which brings use
    // back to the baseline for the next run.
    const size_t picture = (platform::GetMappedBlockUse().bytes - use.bytes) / 8;
    display.DestroyAllObjects();
    // Now bytes decide: room for 7 / 2 = 3.5 pictures takes three and refuses the fourth, long
    // before the 100 blocks run out.
    EXPECT_EQ(made({use.blocks + 100, use.bytes + picture * 7 / 2}), 3);
    display.DestroyAllObjects();
    // Refusals hand back all they took: the budget is whole again.
    EXPECT_EQ(platform::GetMappedBlockUse().blocks, use.blocks);
    EXPECT_EQ(platform::GetMappedBlockUse().bytes, use.bytes);
    // A picture of the same size succeeds again under the saved budget.
    EXPECT_NE(Image(1024, 1024), 0);
}

TEST_F(DisplayObjectNatives, ImagesFromScriptMemoryStayInsideTheirBlock) {
    ImageFolder folder;
    std::vector<uint8_t> file;
    const uint32_t block = BmpBlock(&file);
    const auto size = static_cast<int32_t>(file.size());
    for (uint32_t native : {234u, 235u}) {
        const int32_t image = Call(native, {A(block), size, 0});
        ASSERT_NE(image, 0) << native;
        EXPECT_EQ(Call(244, {image}), 2);
        // The two natives read the same bytes but differ in the depth they make: 234 gives 32 bits
        // per pixel, 235 gives 8.
        EXPECT_EQ(DrawingImage(Object(image))->GetBitsPerPixel(), native == 234 ? 32 : 8);
        EXPECT_FALSE(faulted);
    }
    // The mask drops the top byte, so the comparison covers colour alone.
    EXPECT_EQ(Pixel(Call(234, {A(block), size, 0}), 1, 0) & 0xFFFFFF, 0x00FF00u);
    // A size that runs past the block faults the script and makes nothing.
    const size_t before = display.Resources().size();
    for (uint32_t native : {234u, 235u}) {
        EXPECT_EQ(Call(native, {A(block), size + 64, 0}), 0) << native;
        EXPECT_TRUE(faulted) << native;
    }
    // The surface and texture natives check the range as well, and fault even though this display
    // was never opened.
    EXPECT_EQ(Call(224, {A(block), size + 64}), 0);
    EXPECT_TRUE(faulted);
    EXPECT_EQ(Call(228, {32, A(block), size + 64}), 0);
    EXPECT_TRUE(faulted);
    // No data is no image, without a fault.
    EXPECT_EQ(Call(234, {0, size, 0}), 0);
    EXPECT_FALSE(faulted);
    EXPECT_EQ(display.Resources().size(), before);
    // The same bytes from a file.
    folder.Write("pic.bmp", file);
    EXPECT_NE(Call(232, {A(Str("pic.bmp")), 0}), 0);
    EXPECT_EQ(Call(232, {A(Str("missing.bmp")), 0}), 0);
}

TEST_F(DisplayObjectNatives, DeviceSurfacesAndTexturesOnAnOpenDisplay) {
    DesktopScope desktop;
    ImageFolder folder;
    // Kept so that both globals can be put back after Close and do not carry this test's display
    // into later ones.
    Display* savedResources = gResourceDisplay;
    Display* savedTextures = gTextureDisplay;
    ASSERT_EQ(OpenWithFakeDirect3D(desktop, display, FakeDirect3DCaps{}), 0);
    FakeTextDevice text;
    text.Offer(kPixelFormatA8R8G8B8, platform::SurfaceFormat::A8R8G8B8);

    const int32_t surface = Call(222, {6, 4});
    ASSERT_NE(surface, 0);
    EXPECT_EQ(Object(surface)->GetKind(), 0);
    EXPECT_EQ(Call(245, {surface}), 4);
    EXPECT_EQ(Call(251, {surface, 0x10, 0x20, 0x30}), 0);
    // (5, 3) is the last pixel of the 6 x 4 surface, so the fill must have reached the far corner.
    EXPECT_EQ(dynamic_cast<DDrawImageSurface*>(Object(surface))->GetPixel(5, 3) & 0xFFFFFF, 0x102030);
    std::vector<uint8_t> file;
    const uint32_t block = BmpBlock(&file);
    const auto size = static_cast<int32_t>(file.size());
    folder.Write("pic.bmp", file);
    const int32_t font = GdiFontHandle();
    // Later checks pick entries by position: 2 is the text surface, 3 the texture from memory, 6
    // and 7 the render surface and render texture. A new case belongs at the end.
    struct Case {
        const char* what;
        int32_t handle;
        uint8_t kind;
        int32_t width;
    } cases[] = {
        {"surface from memory", Call(224, {A(block), size}), 0, 2},
        {"surface from a file", Call(223, {A(Str("pic.bmp"))}), 0, 2},
        {"text surface", Call(225, {A(Str("ab")), font}), 1, 16},
        {"texture from memory", Call(228, {kPixelFormatX8R8G8B8, A(block), size}), 2, 2},
        {"texture from a file", Call(227, {kPixelFormatX8R8G8B8, A(Str("pic.bmp"))}), 2, 2},
        {"text texture", Call(229, {kPixelFormatA8R8G8B8, A(Str("ab")), font}), 3, 16},
        {"render surface", Call(226, {16, 8, 32, 1}), 7, 16},
        {"render texture", Call(230, {kPixelFormatX8R8G8B8, 16, 8, 32, 1}), 8, 16},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Object(c.handle), nullptr) << c.what;
        EXPECT_EQ(Object(c.handle)->GetKind(), c.kind) << c.what;
        EXPECT_EQ(Call(244, {c.handle}), c.width) << c.what;
    }
    // Scripts draw into their pictures.
    for (int k : {6, 7}) {
        Canvas* canvas = GetImageCanvas(Object(cases[k].handle));
        ASSERT_NE(canvas, nullptr) << cases[k].what;
        // The lookup by handle must give the very image the canvas holds, or script drawing would
        // land in a different picture.
        EXPECT_EQ(GetObjectImage(cases[k].handle), static_cast<ImageBase*>(canvas->GetImage())) << cases[k].what;
    }
    // Their render items take them, and only them (the whole picture at a place).
    const int32_t surfaceItem = Call(267, {cases[6].handle, 0, 0, 16, 8, 3, 4});
    ASSERT_NE(surfaceItem, 0);
    EXPECT_EQ(ScriptHandles().Resolve<RenderItem>(surfaceItem)->GetKind(), RenderItem::kRenderSurface);
    EXPECT_NE(Call(268, {cases[7].handle, 0, 0, 16, 8, 3, 4}), 0);
    EXPECT_EQ(Call(267, {cases[7].handle, 0, 0, 16, 8, 3, 4}), 0);
    EXPECT_EQ(Call(268, {cases[6].handle, 0, 0, 16, 8, 3, 4}), 0);
    // A font slot refuses both a forged number and the handle of a live object that is no font.
    EXPECT_EQ(Call(225, {A(Str("ab")), kForged}), 0);
    EXPECT_EQ(Call(229, {kPixelFormatA8R8G8B8, A(Str("ab")), Image()}), 0);

    // A device source draws onto the screen; the destination slot is not read.
    EXPECT_EQ(Call(252, {0, 0, surface, 256, 10, 20, 0}), 0);
    platform::DDSURFACEDESC2 desc{};
    ASSERT_EQ(display.GetBackSurface()->Lock(nullptr, &desc, 0, nullptr), 0);
    // Rows lie lPitch bytes apart, which may be more than the width times 4. The pointer holds
    // only between Lock and Unlock, so the lambda must not be used after the unlock below.
    auto backPixel = [&](int32_t x, int32_t y) {
        uint32_t v;
        std::memcpy(&v, static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * 4, 4);
        return v & 0xFFFFFF;
    };
    // Drawn at (10, 20), the 6 x 4 surface covers x 10 to 15 and y 20 to 23. (15, 23) is therefore
    // its last pixel and (16, 23) the first one beyond it.
    EXPECT_EQ(backPixel(15, 23), 0x102030u);
    EXPECT_NE(backPixel(16, 23), 0x102030u);
    display.GetBackSurface()->Unlock(nullptr);
    // A forged destination changes nothing when the source is a device surface, here the text
    // surface.
    EXPECT_EQ(Call(252, {0, kForged, cases[2].handle, 256, 0, 0, 0}), 0);
    // Other kinds are no drawing target for a memory image.
    EXPECT_EQ(Call(252, {0, surface, Image(), 256, 0, 0, 0}), -1);
    EXPECT_EQ(Call(252, {0, Image(), cases[3].handle, 256, 0, 0, 0}), -1);
    EXPECT_EQ(Call(251, {cases[3].handle, 1, 2, 3}), -1);

    // Objects go first, while the device they were made on is still open.
    display.DestroyAllObjects();
    display.Close();
    gResourceDisplay = savedResources;
    gTextureDisplay = savedTextures;
}

// Three answers are told apart: 0 destroys the object and zeroes the variable, 1 means the handle
// is stale, and 2 means the object is live but not the display's. The last two leave the variable
// as it was.
TEST_F(DisplayObjectNatives, DestroyObjectClearsTheVariableOnlyForTheDisplaysObjects) {
    const int32_t image = Image();
    const uint32_t var = Int(image);
    EXPECT_EQ(Call(243, {A(var)}), 0);
    EXPECT_EQ(Word(var), 0);
    EXPECT_EQ(Object(image), nullptr);
    // The old handle is written back because the successful call zeroed the variable.
    Arena().Write32(var, image);
    EXPECT_EQ(Call(243, {A(var)}), 1);  // stale
    EXPECT_EQ(Word(var), image);

    // This image is a local of the test, so the display must not delete it even though its handle
    // resolves.
    ImageSurface foreign;
    ASSERT_EQ(foreign.Create(4, 4, 32, 0), 0);
    const int32_t foreignHandle = ScriptHandles().HandleOf<ImageBase>(&foreign);
    Arena().Write32(var, foreignHandle);
    EXPECT_EQ(Call(243, {A(var)}), 2);
    EXPECT_EQ(Word(var), foreignHandle);

    // The screen canvas goes from the display with its object.
    const int32_t canvas = DcCanvas();
    // 242 makes a canvas the screen canvas and 241 answers its handle. Destroying the canvas must
    // reset that too, or the display would keep pointing at a deleted object.
    EXPECT_EQ(Call(242, {canvas}), 0);
    EXPECT_EQ(Call(241, {}), canvas);
    Arena().Write32(var, canvas);
    EXPECT_EQ(Call(243, {A(var)}), 0);
    EXPECT_EQ(Call(241, {}), 0);
    EXPECT_EQ(Call(242, {Image()}), 1);  // not a canvas
    // Zero is accepted as no canvas, unlike the image above, which is refused with 1.
    EXPECT_EQ(Call(242, {0}), 0);
}

TEST_F(DisplayObjectNatives, ColourKeysAndOffsets) {
    const int32_t image = Image(4, 4);
    // The fill prepares the 246 call below, which takes the key from the pixel at (1, 1) and so
    // must find 0x010203.
    ASSERT_EQ(Call(251, {image, 1, 2, 3}), 0);
    // Components are cut to bytes: 0x1AA counts as 0xAA, giving the key 0xAABBCC.
    EXPECT_EQ(Call(247, {image, 0x1AA, 0xBB, 0xCC}), 0);
    EXPECT_EQ(Object(image)->GetColorKey(), 0xAABBCCu);
    EXPECT_EQ(Call(248, {image}), 0);
    EXPECT_EQ(Object(image)->GetColorKey(), kNoColorKey);
    EXPECT_EQ(Call(246, {image, 1, 1}), 0);
    EXPECT_EQ(Object(image)->GetColorKey(), 0x010203u);
    Object(image)->SetOffsetX(-5);
    Object(image)->SetOffsetY(9);
    // Offsets are signed, so -5 must come back as -5.
    EXPECT_EQ(Call(249, {image}), -5);
    EXPECT_EQ(Call(250, {image}), 9);
}

TEST_F(DisplayObjectNatives, DirtyTrackingSwitchesTheImagesOwnList) {
    // The final 2 asks for an image with a dirty list of its own; the Image helper passes 0 there.
    const int32_t image = Call(231, {8, 8, 32, 2});
    auto* surface = DrawingImage(Object(image));
    ASSERT_NE(surface->GetOwnedDirtyList(), nullptr);
    // Switching off detaches the list without destroying it, so switching on again must make the
    // same owned list active.
    EXPECT_EQ(Call(240, {image, 0}), 1);
    EXPECT_EQ(surface->GetActiveDirtyList(), nullptr);
    EXPECT_EQ(Call(240, {image, 1}), 1);
    EXPECT_EQ(surface->GetActiveDirtyList(), surface->GetOwnedDirtyList());
}

TEST_F(DisplayObjectNatives, FillDrawsIntoTheObjectsPicture) {
    const int32_t image = Image(4, 4);
    const int32_t canvas = MemoryCanvas(4, 4);
    // 0x110 is cut to its low byte 0x10, which gives 0x102030 in the far corner.
    EXPECT_EQ(Call(251, {image, 0x110, 0x20, 0x30}), 0);
    EXPECT_EQ(Pixel(image, 3, 3) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(Call(251, {canvas, 9, 8, 7}), 0);
    EXPECT_EQ(Pixel(canvas, 0, 0) & 0xFFFFFF, 0x090807u);
}

TEST_F(DisplayObjectNatives, TransitionPatternDrawsTheSourceIntoTheDestination) {
    const int32_t from = Image(4, 4), to = MemoryCanvas(4, 4);
    ASSERT_EQ(Call(251, {from, 0xAA, 0xBB, 0xCC}), 0);
    // The destination is blackened first, so a pixel still 0 after the call with progress 0 shows
    // that nothing was drawn.
    ASSERT_EQ(Call(251, {to, 0, 0, 0}), 0);
    // 87 and -1 are outside the accepted pattern numbers and are refused before the valid pattern
    // 0 is tried on the same pair.
    EXPECT_EQ(Call(252, {87, to, from, 256, 0, 0, 0}), -1);
    EXPECT_EQ(Call(252, {-1, to, from, 256, 0, 0, 0}), -1);
    EXPECT_EQ(Call(252, {0, to, from, 0, 0, 0, 0}), 0);
    EXPECT_EQ(Pixel(to, 2, 2) & 0xFFFFFF, 0u);  // progress 0 draws nothing
    // Progress 256 is the full step: the source's colour replaces the black completely.
    EXPECT_EQ(Call(252, {0, to, from, 256, 0, 0, 0}), 0);
    EXPECT_EQ(Pixel(to, 2, 2) & 0xFFFFFF, 0xAABBCCu);
}

TEST_F(DisplayObjectNatives, NextSceneIsAnsweredOnlyForAMemoryCanvas) {
    const int32_t canvas = DcCanvas(8, 8);
    const int32_t dcNext = DcCanvas(8, 8);
    const int32_t memoryNext = MemoryCanvas(8, 8);
    EXPECT_EQ(Call(253, {canvas, Image()}), -1);
    // A canvas of another size is refused with 1, a plain image with -1. Neither becomes the next
    // scene, as the 0 from 254 shows.
    EXPECT_EQ(Call(253, {canvas, DcCanvas(4, 4)}), 1);  // another size
    EXPECT_EQ(Call(254, {canvas}), 0);
    EXPECT_EQ(Call(253, {canvas, dcNext}), 0);
    // The next scene is really set here, although 254 answers 0 for it; the pointer is the one way
    // to see that. With a memory canvas, 254 answers the handle itself.
    EXPECT_EQ(CanvasOf(canvas)->GetNextScene(), CanvasOf(dcNext));
    EXPECT_EQ(Call(254, {canvas}), 0);
    EXPECT_EQ(Call(253, {canvas, memoryNext}), 0);
    EXPECT_EQ(Call(254, {canvas}), memoryNext);
}

TEST_F(DisplayObjectNatives, ExchangeModesMoveLayersOrBackgrounds) {
    const int32_t canvas = DcCanvas(8, 8), next = DcCanvas(8, 8);
    ASSERT_EQ(Call(253, {canvas, next}), 0);
    Layer* mine = CanvasOf(canvas)->GetLayer();
    Layer* theirs = CanvasOf(next)->GetLayer();
    mine->SetBackgroundColor(1, 1, 1, false);
    theirs->SetBackgroundColor(2, 2, 2, false);
    // The pixel values are read back rather than written out, so the checks do not depend on how a
    // colour is stored.
    const uint32_t one = mine->GetBackgroundPixel(), two = theirs->GetBackgroundPixel();
    // 1: only the backgrounds change places.
    EXPECT_EQ(Call(255, {canvas, 1}), 1);
    EXPECT_EQ(CanvasOf(canvas)->GetLayer(), mine);
    EXPECT_EQ(mine->GetBackgroundPixel(), two);
    EXPECT_EQ(theirs->GetBackgroundPixel(), one);
    // 0 (and any other): the layers change places, backgrounds with them.
    EXPECT_EQ(Call(255, {canvas, 0}), 1);
    EXPECT_EQ(CanvasOf(canvas)->GetLayer(), theirs);
    EXPECT_EQ(theirs->GetBackgroundPixel(), one);
    // 2: layers exchanged, backgrounds kept where they were seen.
    EXPECT_EQ(Call(255, {canvas, 2}), 1);
    EXPECT_EQ(CanvasOf(canvas)->GetLayer(), mine);
    // Before this call the canvas showed one through theirs. The exchange brings mine back and one
    // stays with the canvas, so the three calls together restore the starting state.
    EXPECT_EQ(mine->GetBackgroundPixel(), one);
}

TEST_F(DisplayObjectNatives, TransitionsRunOnADcCanvasWithANextScene) {
    TcpObjectManager transitions;
    TcpObjectManager* saved = gTransitionRegistry;
    gTransitionRegistry = &transitions;
    // The lambda captures nothing, so it can name this flag only because it is static. A static is
    // initialised once, hence the reset that follows for repeated runs.
    static bool destroyed = false;
    destroyed = false;
    transitions.RegisterBuiltIn([](int32_t) -> TransitionObject* { return new FakeTransition(0, 3, &destroyed); },
                                "fake", 1, 0, nullptr, nullptr);
    const int32_t canvas = DcCanvas(8, 8), next = DcCanvas(8, 8), memory = MemoryCanvas(8, 8);

    // An unknown name answers -2, an object that is no canvas -1, and a canvas without a next
    // scene 2.
    EXPECT_EQ(Call(256, {canvas, A(Str("unknown")), 1, 0}), -2);
    EXPECT_EQ(Call(256, {Image(), A(Str("fake")), 1, 0}), -1);
    // Refused by the canvas: the native's reference goes, and with it the transition.
    EXPECT_EQ(Call(256, {canvas, A(Str("fake")), 1, 0}), 2);  // no next scene
    EXPECT_TRUE(destroyed);
    destroyed = false;
    // The memory canvas also answers -1, but here a transition had been made first; the flag
    // proves that it was released.
    EXPECT_EQ(Call(256, {memory, A(Str("fake")), 1, 0}), -1);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(Call(258, {canvas}), 0);

    ASSERT_EQ(Call(253, {canvas, next}), 0);
    destroyed = false;
    // The last slot, 1, is what GetApplyAtEnd reports below. The transition must survive the
    // native's return, since the canvas now holds it.
    EXPECT_EQ(Call(256, {canvas, A(Str("fake")), 1, 1}), 0);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(Call(258, {canvas}), 1);
    EXPECT_TRUE(CanvasOf(canvas)->GetApplyAtEnd());
    const int32_t work = Call(259, {canvas});
    EXPECT_EQ(Object(work), CanvasOf(canvas)->GetWorkImage());
    // Stopping drops the canvas's hold on the transition, which destroys it and makes 258 answer 0
    // again.
    EXPECT_EQ(Call(257, {canvas}), 1);
    EXPECT_EQ(Call(258, {canvas}), 0);
    EXPECT_TRUE(destroyed);
    // The registry is a local of this test, so the global must stop pointing at it before it goes
    // out of scope.
    gTransitionRegistry = saved;
}

}  // namespace
}  // namespace pmk::testsupport
