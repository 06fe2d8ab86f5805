// Render item natives on a headless display: creation, the render list by
// priority and group, the setters' kind dispatch and no-item results, and the
// item motions through a recording stand-in.
#include "script/natives/RenderItemNatives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/TimerResolution.h"
#include "framework/core/TimerTaskList.h"
#include "display/device/DDrawImageSurface.h"
#include "display/device/Display.h"
#include "display/items/EffectItem.h"
#include "display/items/GradientQuadItem.h"
#include "display/items/ImageItem.h"
#include "display/items/ItemGeometry.h"
#include "display/items/TriangleItem.h"
#include "display/items/VertexListItem.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "graphics/TrigTables.h"
#include "framework/input/InputManager.h"
#include "framework/input/MouseDevice.h"
#include "platform/backend/headless/HeadlessDirectDraw.h"
#include "platform/backend/HostEvents.h"
#include "script/natives/ScriptHandleTable.h"
#include "tests/script/NativeCallFixture.h"
#include "tests/support/DesktopFixtures.h"
#include "tests/support/FakeAppNativeServices.h"
#include "tests/support/FakeItemMotionActions.h"

namespace pmk {
namespace {

// The slot value 0xFFFF tells several natives that the rest is not given. In a 32-bit slot it is
// the positive number 65535, not -1, so the two cannot stand in for each other: the render list
// test below uses -1 as a priority and 0xFFFF as a selector.
constexpr int32_t kNone = 0xFFFF;

// Gives each test its own open display with one 16 by 8 device surface, and points the global
// display pointers at it for the natives to find. Tests act through Call with a native's number
// and its slots, then look at the C++ item behind the returned handle.
class RenderItemNatives : public testsupport::NativeCall {
protected:
    // Runs once before the first test of a suite. The fixtures derived from this class inherit it,
    // so it runs again for their suites and must stand being repeated.
    static void SetUpTestSuite() { InitBlendTables(); }
    // The base comes first because script memory and Call belong to it. The desktop gets its
    // monitor and the display its size before Open, and the surface is made last, on the open
    // display.
    void SetUp() override {
        NativeCall::SetUp();
        desktop_.SetMonitors({testsupport::Monitor(0, 640, 480)});
        display_.SetScreenSize(640, 480);
        // The window handle is just a non-null number. No window stands behind it, which is enough
        // for the headless display.
        ASSERT_EQ(display_.Open(reinterpret_cast<platform::HWND>(uintptr_t{0x1000}), true, false, false), 0);
        // The old pointers are kept before they are overwritten. The display is a member and dies
        // with the fixture, so globals left pointing at it would dangle in the next test.
        savedResourceDisplay_ = gResourceDisplay;
        savedDisplay_ = gDisplay;
        gResourceDisplay = &display_;
        gDisplay = &display_;
        gTrigTables = &trig_;
        ASSERT_EQ(display_.CreateDDrawSurface(&surface_, 16, 8, false), 0);
    }
    // Undoes SetUp in reverse. The items and surfaces go while the globals and the trig tables are
    // still in place, then the pointers are put back, and the base is torn down last.
    void TearDown() override {
        display_.DestroyAllObjects();
        gTrigTables = nullptr;
        gDisplay = savedDisplay_;
        gResourceDisplay = savedResourceDisplay_;
        NativeCall::TearDown();
    }
    // The handle is asked for under the base type ImageBase, so one helper serves both the device
    // surface and a plain memory image.
    static int32_t H(ImageBase* image) { return ScriptHandles().HandleOf<ImageBase>(image); }
    // Resolves the handle as a RenderItem and then casts to the wanted kind. The result is null if
    // the handle names no item or an item of another kind, so callers that use it directly must
    // have a handle they know to be good.
    template <class T>
    static T* Item(int32_t handle) {
        return dynamic_cast<T*>(ScriptHandles().Resolve<RenderItem>(handle));
    }
    // Takes the 4 by 4 piece at the source's top left corner and places it at x, y. An item made
    // at (2, 3) therefore ends at 6 and 7, the numbers the bounds test expects.
    int32_t ImageItemAt(int32_t x, int32_t y) { return Call(260, {H(surface_), 0, 0, 4, 4, x, y}); }
    // Slots are signed 32-bit values, so a colour with its top bit set needs the cast to fit into
    // the braces without a narrowing error.
    int32_t Gradient() { return Call(263, {10, 10, int32_t(0x80112233u), 1, 2}); }
    int32_t Triangle() { return Call(264, {0, 0, 10, 0, 0, 10, int32_t(0xFF000000u), 5, 5}); }
    // Walks the display's list from its head, so the result shows the order of the nodes as well
    // as their keys. An empty list gives an empty vector.
    std::vector<std::pair<uint32_t, uint8_t>> Listed() const {
        std::vector<std::pair<uint32_t, uint8_t>> out;
        for (RenderListNode* n = display_.Head(); n; n = n->next) out.emplace_back(n->priority, n->group);
        return out;
    }

    // Members are destroyed in reverse order, so the desktop and the trig tables declared here
    // outlive the display that follows them.
    testsupport::DesktopScope desktop_;
    TrigTables trig_;
    Display display_;
    DDrawImageSurface* surface_ = nullptr;
    Display* savedDisplay_ = nullptr;
    Display* savedResourceDisplay_ = nullptr;
};

TEST_F(RenderItemNatives, CreatesThroughTheDisplayAndRefusesWhatItCannotUse) {
    // With 0xFFFF in the second slot the item takes the whole 16 by 8 surface and sits at 0. The
    // sevens after it would show up in the rectangle or in x if those slots were still read.
    const int32_t whole = Call(260, {H(surface_), kNone, 7, 7, 7, 7, 7});
    ASSERT_NE(whole, 0);
    EXPECT_EQ(Item<ImageItem>(whole)->SourceRect(), (Rect{0, 0, 16, 8}));
    EXPECT_EQ(Item<ImageItem>(whole)->GetX(), 0);
    const int32_t part = ImageItemAt(3, 4);
    ASSERT_NE(part, 0);
    EXPECT_EQ(Item<ImageItem>(part)->GetX(), 3);

    // An image in plain memory has a handle like the device surface, so the refusals below come
    // from its type and not from a failed lookup.
    ImageSurface memory;
    ASSERT_EQ(memory.Create(4, 4, 32, 0), 0);
    EXPECT_EQ(Call(260, {H(&memory), kNone}), 0);  // not a device image
    // The number 0x4ABCDEF0 serves throughout these tests as a handle that names no object.
    EXPECT_EQ(Call(260, {0x4ABCDEF0, kNone}), 0);
    EXPECT_EQ(Call(261, {H(surface_), kNone}), 0);  // not a texture

    // Effect items take device surfaces only; 0xFFFF in x zeroes x, y and the progress.
    const int32_t effect = Call(269, {0, H(surface_), 3, kNone, 9, 9});
    ASSERT_NE(effect, 0);
    EXPECT_EQ(Item<EffectItem>(effect)->Progress(), 0);
    EXPECT_EQ(Item<EffectItem>(effect)->GetX(), 0);
    // The first image slot may be 0, as in the successful call above, but an image named there
    // must be a device surface too. The second slot may be neither a memory image nor 0.
    EXPECT_EQ(Call(269, {0, H(&memory), 3, kNone}), 0);
    EXPECT_EQ(Call(269, {H(&memory), H(surface_), 3, kNone}), 0);
    EXPECT_EQ(Call(269, {0, 0, 3, kNone}), 0);
    EXPECT_NE(Call(265, {}), 0);
    EXPECT_NE(Call(266, {}), 0);
    // Five items were made: whole, part, effect and the two from 265 and 266. A refused call that
    // left a half-made item behind would raise the count.
    EXPECT_EQ(display_.RenderItems().size(), 5u);
}

// Native 262 takes a primitive number, a colour, a point count and then that many x, y pairs.
TEST_F(RenderItemNatives, VertexListsMapThePrimitiveAndReadPairsFromTheirBlock) {
    const size_t before = display_.RenderItems().size();
    // Three refusals: a primitive number past 5, a count of zero and a negative count. The item
    // count taken before them shows that none was created on the way.
    EXPECT_EQ(Call(262, {6, -1, 2, 0, 0, 10, 10}), 0);
    EXPECT_EQ(Call(262, {3, -1, 0}), 0);
    EXPECT_EQ(Call(262, {3, -1, -4}), 0);
    EXPECT_EQ(display_.RenderItems().size(), before);

    // A count of 2 reads the pairs (1, 2) and (30, 40). Script primitive 3 becomes type 2 in the
    // item, so the two numberings must not be mixed up.
    const int32_t line = Call(262, {3, int32_t(0xFF00FF00u), 2, 1, 2, 30, 40});
    ASSERT_NE(line, 0);
    VertexListItem* list = Item<VertexListItem>(line);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->PrimitiveType(), 2);  // a line list
    EXPECT_EQ(list->Count(), 2);

    // Pairs the script's primitive number with the type the item must end up with.
    struct Row {
        int primitive;
        uint8_t type;
    };
    // Together with the 3 tested above these rows cover the accepted numbers 0 to 5. The last row
    // shows that the low byte alone counts: 0x100 has a low byte of 0 and gives type 4, just as 0
    // does.
    for (const Row r : {Row{0, 4}, Row{1, 5}, Row{2, 6}, Row{4, 3}, Row{5, 1}, Row{0x100, 4}}) {
        const int32_t h = Call(262, {r.primitive, -1, 3, 0, 0, 1, 0, 0, 1});
        ASSERT_NE(h, 0) << r.primitive;
        EXPECT_EQ(Item<VertexListItem>(h)->PrimitiveType(), r.type) << r.primitive;
    }

    // A count beyond the call's block is a bad script, not a read of what follows it.
    EXPECT_EQ(Call(262, {3, -1, 1000, 0, 0}), 0);
    // The ordinary refusals above also answer 0, so the fault flag is what tells them apart. A
    // thousand points would need 2000 slots, and the call brings two.
    EXPECT_TRUE(faulted);
}

TEST_F(RenderItemNatives, TheRenderListByPriorityAndGroup) {
    const int32_t a = ImageItemAt(0, 0), b = ImageItemAt(0, 0), c = ImageItemAt(0, 0);
    EXPECT_EQ(Call(271, {a, -1, 7}), 0);  // priority -1: priority 0 in group 0
    EXPECT_EQ(Listed(), (std::vector<std::pair<uint32_t, uint8_t>>{{0, 0}}));
    // Answer 2 means the item is already listed. It then keeps its old keys, so a is still at
    // priority 0 in the listing below. Answer 1 means the handle names no item.
    EXPECT_EQ(Call(271, {a, 5, 1}), 2);
    EXPECT_EQ(Call(271, {0, 5, 1}), 1);
    EXPECT_EQ(Call(271, {0x4ABCDEF0, 5, 1}), 1);
    // The group is cut to its low byte, so 0x102 puts b in group 2.
    EXPECT_EQ(Call(271, {b, 5, 0x102}), 0);
    // 272 places c ahead of b although both have priority 5, and a with priority 0 stays last. The
    // expected order is therefore 5/3, 5/2, 0/0.
    EXPECT_EQ(Call(272, {c, 5, 3}), 0);
    EXPECT_EQ(Listed(), (std::vector<std::pair<uint32_t, uint8_t>>{{5, 3}, {5, 2}, {0, 0}}));

    // 0xFFFF selects every item whatever the group slot holds; otherwise both keys count.
    EXPECT_EQ(Call(278, {0, kNone, 9}), 0);
    for (int32_t h : {a, b, c}) EXPECT_EQ(Call(277, {h}), 0);
    // Both b and c have priority 5, but b alone is in group 2, so c must stay hidden.
    EXPECT_EQ(Call(278, {1, 5, 2}), 0);
    EXPECT_EQ(Call(277, {b}), 1);
    EXPECT_EQ(Call(277, {c}), 0);
    // A non-zero value such as 3 makes the item visible, and 277 then answers 1, not the 3 that
    // was passed.
    EXPECT_EQ(Call(276, {c, 3}), 1);
    EXPECT_EQ(Call(277, {c}), 1);

    EXPECT_EQ(Call(279, {a, 0, 1}), 0);  // unchanged and kept
    // A new priority moves a from the end to the front. Its group remains 0, which shows that the
    // 1 in the third slot is not taken as a group.
    EXPECT_EQ(Call(279, {a, 9, 1}), 1);
    EXPECT_EQ(Listed().front(), (std::pair<uint32_t, uint8_t>{9, 0}));
    // The three removals use different keys. 275 goes by group, again by the low byte, and takes
    // out b; 274 goes by priority and takes out a; 273 takes out c by its handle.
    EXPECT_EQ(Call(275, {0x102}), 0);
    EXPECT_EQ(Listed().size(), 2u);
    EXPECT_EQ(Call(274, {9}), 0);
    EXPECT_EQ(Call(273, {c}), 0);
    EXPECT_TRUE(Listed().empty());
}

TEST_F(RenderItemNatives, SettersServeTheirKindsAndAnswerTheNoItemResult) {
    const int32_t image = ImageItemAt(0, 0);
    const int32_t gradient = Gradient();
    const int32_t triangle = Triangle();
    const int32_t gone = Gradient();
    // The native clears the script variable it is given, and that is a copy made by Int. The C++
    // constant keeps the old number and so serves as the handle of a destroyed item.
    Call(270, {A(Int(gone))});
    // One native with its slots after the item, and the answers expected for no item, for a served
    // item and for an item of the wrong kind.
    struct Row {
        const char* name;
        uint32_t number;
        std::vector<int32_t> rest;
        int32_t none;  // also the answer for an item of a kind the native does not serve
        // Above 0, the native is also called on an item it serves and must give this answer. With
        // 0 or -1 that call is left out.
        int32_t served;
        int32_t wrongKind;  // an item of a kind it does not serve
    };
    // The three rows at the end expect -1 where the others expect 0, which is why the no-item
    // answer is a column of its own. The served calls change the shared items, so the order of the
    // rows matters to the checks after the loop.
    const Row rows[] = {
        {"283 position", 283, {1, 2}, 0, 1, 0},
        {"284 stretch", 284, {1, 2}, 0, 1, 0},
        {"285 size and position", 285, {1, 2, 3, 4}, 0, 1, 0},
        {"286 move", 286, {1, 2}, 0, 1, 0},
        {"289 rotation", 289, {64, 4}, 0, 1, image},
        {"290 blend states", 290, {1, 5, 6}, 0, 1, image},
        {"291 blend mode", 291, {1, 128, 255}, 0, 1, image},
        {"292 colour", 292, {0x123456}, 0, 1, image},
        {"293 corner colour", 293, {1, 0x123456}, 0, 1, image},
        {"294 corner colours", 294, {1, 2, 3, 4}, 0, 1, triangle},
        {"296 alpha", 296, {128}, 0, 1, image},
        {"297 corner alpha", 297, {1, 128}, 0, 1, image},
        {"298 corner alphas", 298, {1, 2, 3, 4}, 0, 1, triangle},
        {"303 gradient size", 303, {4, 4}, 0, 1, triangle},
        {"304 gradient size and position", 304, {4, 4, 1, 1}, 0, 1, triangle},
        {"276 visible", 276, {1}, 0, 0, 0},
        {"277 is visible", 277, {}, 0, 0, 0},
        {"279 priority", 279, {3, 0}, 0, 0, 0},
        {"280 priority before", 280, {3, 0}, 0, 0, 0},
        {"282 source rect", 282, {0, 0, kNone}, 0, 0, gradient},
        {"287 hit test", 287, {1, 1, 0}, 0, 0, 0},
        {"288 overlap", 288, {image}, 0, 0, 0},
        {"295 triangle colours", 295, {1, 2, 3}, 0, 0, gradient},
        {"299 triangle alphas", 299, {1, 2, 3}, 0, 0, gradient},
        {"300 colour stage", 300, {1, 2, 3}, 0, 0, gradient},
        {"301 alpha stage", 301, {1, 2, 3}, 0, 0, gradient},
        {"302 quad corners", 302, {0, 0, 1, 0, 0, 1, 1, 1}, 0, 0, gradient},
        {"305 primitive", 305, {2}, 0, 0, triangle},
        {"306 vertex", 306, {0, 1, 1}, 0, 0, gradient},
        {"307 line", 307, {0, 0, 1, 1}, 0, 0, triangle},
        {"308 triangle vertices", 308, {0, 0, 1, 0, 0, 1}, 0, 0, gradient},
        {"310 effect pattern", 310, {1}, 0, 0, gradient},
        {"312 effect offset", 312, {1, 1}, 0, 0, gradient},
        {"313 effect offset move", 313, {1, 1}, 0, 0, gradient},
        {"314 bounds", 314, {0, 0, 0, 0}, 0, 0, 0},
        {"281 source", 281, {0}, -1, -1, gradient},
        {"309 effect progress", 309, {128}, -1, -1, gradient},
        {"311 effect target", 311, {0}, -1, -1, gradient},
    };
    // Four ways of naming no item: the null handle, a destroyed item, a living object that is an
    // image and not an item, and a number that was never given out.
    const int32_t noItems[] = {0, gone, H(surface_), 0x4ABCDEF0};
    for (const Row& row : rows) {
        for (int32_t item : noItems) {
            std::vector<int32_t> slots{item};
            slots.insert(slots.end(), row.rest.begin(), row.rest.end());
            EXPECT_EQ(Call(row.number, slots), row.none) << row.name << " item " << item;
        }
        // A wrongKind of 0 means that this call is skipped for the row.
        if (row.wrongKind != 0) {
            std::vector<int32_t> slots{row.wrongKind};
            slots.insert(slots.end(), row.rest.begin(), row.rest.end());
            EXPECT_EQ(Call(row.number, slots), row.none) << row.name << " wrong kind";
        }
        if (row.served > 0) {
            // Picks an item the native serves. Numbers up to 286 get the image; 294, 298 and those
            // from 303 on get the gradient, because their rows name the triangle as the wrong
            // kind; the others get the triangle.
            const int32_t target = row.number == 294 || row.number == 298 || row.number >= 303 ? gradient : triangle;
            std::vector<int32_t> slots{row.number <= 286 ? image : target};
            slots.insert(slots.end(), row.rest.begin(), row.rest.end());
            EXPECT_EQ(Call(row.number, slots), row.served) << row.name;
        }
    }
    // What a setter on the wrong kind leaves, and what the right one changes.
    EXPECT_EQ(Call(292, {image, 0xABCDEF}), 0);
    // The colour is wider than 24 bits on purpose. The vertices must take 0xABCDEF, and the extra
    // bit must not reach the alpha byte above it.
    EXPECT_EQ(Call(292, {gradient, 0x1ABCDEF}), 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Item<GradientQuadItem>(gradient)->Vertices()[i].diffuse & 0xFFFFFF, 0xABCDEFu) << i;
        // The alphas 1 to 4 were put there by the 298 row in the loop above. Changing that row, or
        // adding a later one that sets the gradient's alpha, breaks this check.
        EXPECT_EQ(Item<GradientQuadItem>(gradient)->Vertices()[i].diffuse >> 24, uint32_t(i + 1)) << "alpha kept";
    }
    EXPECT_EQ(Call(295, {gradient, 1, 2, 3}), 0);
    EXPECT_EQ(Call(295, {triangle, 1, 2, 3}), 1);
    EXPECT_EQ(Item<TriangleItem>(triangle)->Vertices()[2].diffuse & 0xFFFFFF, 3u);
    EXPECT_EQ(Call(306, {triangle, 3, 0, 0}), 0);  // the item's answer: no vertex 3
    EXPECT_EQ(Call(306, {triangle, 2, 7, 7}), 1);
    EXPECT_EQ(Call(305, {triangle, 2}), 0);
}

// The shape setters against the item's own operation with the slots' meaning:
// two equal items, one changed by the native, one by hand, must stay equal
// (vertices, blend states, primitive) and differ from an untouched one.
TEST_F(RenderItemNatives, ShapeSettersPassTheirSlotsInOrder) {
    // Copies the vertices, the blend states and, for a vertex list, the primitive type into one
    // byte string, so that two items can be compared whole. An item of another kind gives an empty
    // string, and a row for one would fail the last check of the loop.
    auto state = [](RenderItem* item) {
        std::vector<uint8_t> bytes;
        auto add = [&](const void* p, size_t n) {
            const auto* b = static_cast<const uint8_t*>(p);
            bytes.insert(bytes.end(), b, b + n);
        };
        if (auto* g = dynamic_cast<GradientQuadItem*>(item)) {
            add(g->Vertices(), 4 * sizeof(ColorVertex));
            add(&g->Blend(), sizeof(BlendStates));
        } else if (auto* t = dynamic_cast<TriangleItem*>(item)) {
            add(t->Vertices(), 3 * sizeof(ColorVertex));
            add(&t->Blend(), sizeof(BlendStates));
        } else if (auto* v = dynamic_cast<VertexListItem*>(item)) {
            add(v->Vertices(), size_t(v->Count()) * sizeof(ColorVertex));
            add(&v->Blend(), sizeof(BlendStates));
            const uint8_t type = v->PrimitiveType();
            add(&type, 1);
        }
        return bytes;
    };
    enum Shape { kGradient, kTriangle, kList };
    // The arguments are fixed for each shape, so two calls give two separate items in the same
    // state. They stay on the display until TearDown destroys them.
    auto make = [&](Shape shape) -> RenderItem* {
        if (shape == kGradient) {
            GradientQuadItem* g = nullptr;
            display_.CreateGradientQuadItem(&g, 20, 10, 0x80102030u, 3, 4);
            return g;
        }
        if (shape == kTriangle) {
            TriangleItem* t = nullptr;
            display_.CreateTriangleItem(&t, 0, 0, 10, 0, 0, 10, 0x80102030u, 3, 4);
            return t;
        }
        VertexListItem* v = nullptr;
        // The coordinate arrays are allocated anew on each call, so the two lists of a row do not
        // share them.
        display_.CreateVertexListItem(&v, 3, new int32_t[3]{0, 10, 0}, new int32_t[3]{0, 0, 10}, 0x80102030u, 4, true);
        return v;
    };
    using Op = std::function<void(RenderItem*)>;
    struct Row {
        const char* name;
        Shape shape;
        uint32_t number;
        std::vector<int32_t> rest;
        // The same change made on the item itself, with the values the native should have drawn
        // from its slots.
        Op direct;
    };
    // These casts are unchecked. A row's shape must match the letter its operation uses, or the
    // operation runs on an object of the wrong type.
    auto G = [](RenderItem* i) { return static_cast<GradientQuadItem*>(i); };
    auto T = [](RenderItem* i) { return static_cast<TriangleItem*>(i); };
    auto V = [](RenderItem* i) { return static_cast<VertexListItem*>(i); };
    // Many slots carry extra bits to show what the native passes on. A corner of 0x104 becomes 4,
    // a primitive of 0x102 becomes 2, and a colour of 0xFF445566 loses its top byte. In the 290
    // row the switch 3 becomes 1 and the blend values 0x107 and 0x108 become 7 and 8. In the 291
    // rows the 300 in the last slot has no counterpart in the direct call.
    const Row rows[] = {
        {"285 gradient",
         kGradient,
         285,
         {30, 12, 5, 6},
         [](RenderItem* i) { i->SetStretchSizeAndPosition(30, 12, 5, 6); }},
        {"286 triangle", kTriangle, 286, {-2, 7}, [](RenderItem* i) { i->MoveBy(-2, 7); }},
        {"289 gradient", kGradient, 289, {40, 0x104}, [&](RenderItem* i) { G(i)->SetRotation(40, 4); }},
        {"289 list", kList, 289, {40, 1}, [&](RenderItem* i) { V(i)->SetRotation(40, 1); }},
        {"290 triangle", kTriangle, 290, {3, 0x107, 0x108}, [&](RenderItem* i) { T(i)->SetBlendStates(1, 7, 8); }},
        {"291 gradient", kGradient, 291, {0x101, 0x1A0, 300}, [&](RenderItem* i) { G(i)->SetBlendMode(true, 0xA0); }},
        {"291 list", kList, 291, {0, 0x60, 300}, [&](RenderItem* i) { V(i)->SetBlendMode(false, 0x60); }},
        {"293 gradient",
         kGradient,
         293,
         {2, int32_t(0xFF445566u)},
         [&](RenderItem* i) { G(i)->SetCornerColor(2, 0x445566); }},
        {"293 triangle", kTriangle, 293, {1, 0x445566}, [&](RenderItem* i) { T(i)->SetVertexColor(1, 0x445566); }},
        {"294 gradient", kGradient, 294, {1, 2, 3, 4}, [&](RenderItem* i) { G(i)->SetCornerColors(1, 2, 3, 4); }},
        {"296 list", kList, 296, {0x90}, [&](RenderItem* i) { V(i)->SetAlpha(0x90); }},
        {"297 gradient", kGradient, 297, {3, 0x33}, [&](RenderItem* i) { G(i)->SetCornerAlpha(3, 0x33); }},
        {"297 list", kList, 297, {2, 0x33}, [&](RenderItem* i) { V(i)->SetVertexAlpha(2, 0x33); }},
        {"298 gradient", kGradient, 298, {9, 8, 7, 6}, [&](RenderItem* i) { G(i)->SetCornerAlphas(9, 8, 7, 6); }},
        {"299 triangle", kTriangle, 299, {9, 8, 7}, [&](RenderItem* i) { T(i)->SetVertexAlphas(9, 8, 7); }},
        {"303 gradient", kGradient, 303, {7, 9}, [&](RenderItem* i) { G(i)->SetSize(7, 9); }},
        {"304 gradient", kGradient, 304, {7, 9, 1, 2}, [&](RenderItem* i) { G(i)->SetSizeAndPosition(7, 9, 1, 2); }},
        {"305 list", kList, 305, {0x102}, [&](RenderItem* i) { V(i)->SetPrimitiveType(2); }},
        {"306 list", kList, 306, {1, 8, 9}, [&](RenderItem* i) { V(i)->SetVertex(1, 8, 9); }},
        {"307 list", kList, 307, {1, 2, 3, 4}, [&](RenderItem* i) { V(i)->SetLine(1, 2, 3, 4); }},
        {"308 triangle",
         kTriangle,
         308,
         {1, 2, 3, 4, 5, 6},
         [&](RenderItem* i) { T(i)->SetVertices(1, 2, 3, 4, 5, 6); }},
    };
    for (const Row& row : rows) {
        RenderItem* byNative = make(row.shape);
        RenderItem* byHand = make(row.shape);
        // A copy of the bytes, taken before either item is changed, so the later calls cannot
        // alter it.
        const std::vector<uint8_t> untouched = state(byHand);
        std::vector<int32_t> slots{ScriptHandles().HandleOf<RenderItem>(byNative)};
        slots.insert(slots.end(), row.rest.begin(), row.rest.end());
        EXPECT_EQ(Call(row.number, slots), 1) << row.name;
        row.direct(byHand);
        EXPECT_EQ(state(byNative), state(byHand)) << row.name;
        // Without this check a native that does nothing would pass whenever the direct operation
        // did nothing either.
        EXPECT_NE(state(byNative), untouched) << row.name << " changed nothing";
    }
}

TEST_F(RenderItemNatives, DestroyAndBoundsThroughScriptVariables) {
    const int32_t image = ImageItemAt(2, 3);
    // The variables start at -1, a value that none of the expected bounds has, so one that was not
    // written can be told from one that was.
    const uint32_t left = Int(-1), top = Int(-1), right = Int(-1), bottom = Int(-1);
    // A 0 in place of a variable's address skips that bound. Left therefore keeps its -1, while
    // top gets 3 and bottom gets 3 + 4 = 7.
    EXPECT_EQ(Call(314, {image, 0, A(top), 0, A(bottom)}), 1);
    EXPECT_EQ(Word(left), -1);
    EXPECT_EQ(Word(top), 3);
    EXPECT_EQ(Word(bottom), 7);
    EXPECT_EQ(Call(314, {image, A(left), A(top), A(right), A(bottom)}), 1);
    EXPECT_EQ(Word(right), 6);
    EXPECT_EQ(Call(314, {Triangle(), A(left)}), 0);  // no rectangle

    // 270 takes the address of the variable that holds the handle, not the handle. Success answers
    // 0 and clears the variable, a variable already 0 answers 1, and a handle whose item is gone
    // answers 2 and leaves the variable as it was.
    const uint32_t variable = Int(image);
    EXPECT_EQ(Call(270, {A(variable)}), 0);
    EXPECT_EQ(Word(variable), 0);
    EXPECT_EQ(Call(270, {A(variable)}), 1);
    const uint32_t stale = Int(image);
    EXPECT_EQ(Call(270, {A(stale)}), 2);
    EXPECT_EQ(Word(stale), image);
    EXPECT_EQ(Call(283, {image, 1, 1}), 0);
}

TEST_F(RenderItemNatives, EffectItemSettings) {
    const int32_t effect = Call(269, {0, H(surface_), 3, 4, 5, 0});
    ASSERT_NE(effect, 0);
    EXPECT_EQ(Call(310, {effect, 12}), 1);
    EXPECT_EQ(Item<EffectItem>(effect)->Pattern(), 12);
    EXPECT_EQ(Call(310, {effect, 87}), 0);  // beyond the pattern library
    EXPECT_EQ(Item<EffectItem>(effect)->Pattern(), 12);
    // 312 sets the drawing offset and 313 adds to it: 10 - 3 = 7 and 20 + 4 = 24.
    EXPECT_EQ(Call(312, {effect, 10, 20}), 1);
    EXPECT_EQ(Call(313, {effect, -3, 4}), 1);
    EXPECT_EQ(Item<EffectItem>(effect)->DrawOffsetX(), 7);
    EXPECT_EQ(Item<EffectItem>(effect)->DrawOffsetY(), 24);
    EXPECT_EQ(Call(312, {Gradient(), 1, 1}), 0);
    EXPECT_EQ(Call(311, {effect, 0x4ABCDEF0}), -1);  // names no image: the target stays
}

// An image item as the animated cursor: it follows the pointer and steps its
// frames through its scroll offset, and one destroyed under the mouse is simply gone.
class CursorItemNatives : public RenderItemNatives {
protected:
    // The shared input source is reset before the devices are created, so that nothing from an
    // earlier test reaches them. The mouse then reads its position from pointer_, and the app
    // services get the input manager through which the cursor native reaches this mouse.
    void SetUp() override {
        RenderItemNatives::SetUp();
        platform::ResetInputSource();
        ASSERT_EQ(input_.CreateDevices(window_, kInputMessages, kInputMessages), 0);
        input_.GetMouse()->SetPositionSource(&pointer_);
        app_.input = &input_;
    }
    void TearDown() override {
        // The cursor is taken off before the base destroys the items, so the mouse does not keep
        // one that is about to go.
        input_.GetMouse()->SetAnimatedCursor(nullptr, 0, 0, false, 0, 0);
        platform::ResetInputSource();
        RenderItemNatives::TearDown();
    }
    const platform::HWND window_ = reinterpret_cast<platform::HWND>(uintptr_t{0x1000});
    MousePoint pointer_{40, 30};
    InputManager input_;
    testsupport::FakeAppNativeServices app_;
};

TEST_F(CursorItemNatives, AnImageItemIsTheAnimatedCursorUntilItGoes) {
    const int32_t handle = ImageItemAt(0, 0);
    ImageItem* item = Item<ImageItem>(handle);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(Call(580, {handle, 3, 100, 0, 2, 1}), 0);
    MouseDevice* mouse = input_.GetMouse();
    mouse->DrawAnimatedCursor();
    // The last two slots are the offset of the item from the pointer: 40 - 2 = 38 and 30 - 1 = 29.
    EXPECT_EQ(item->GetX(), 38);
    EXPECT_EQ(item->GetY(), 29);
    EXPECT_EQ(item->ScrollX(), 0);
    clock.AdvanceMs(250);  // third frame, one source width on each step
    mouse->DrawAnimatedCursor();
    // At 100 ms a frame, 250 ms lead to frame index 2. The source is 4 wide, so the scroll offset
    // is 8.
    EXPECT_EQ(item->ScrollX(), 2 * item->SourceRect().Width());
    // Items that cannot carry a cursor, and handles of no item.
    EXPECT_EQ(Call(580, {Gradient(), 3, 100, 0, 0, 0}), 3);
    EXPECT_EQ(Call(580, {0x4ABCDEF0, 3, 100, 0, 0, 0}), 3);
    ASSERT_EQ(Call(580, {ImageItemAt(0, 0), 0, 0, 0, 0, 0}), 0);
    const int32_t doomed = ImageItemAt(0, 0);
    ASSERT_EQ(Call(580, {doomed, 2, 100, 0, 0, 0}), 0);
    ASSERT_EQ(Call(270, {A(Int(doomed))}), 0);
    // After 100 ms the second frame is due, so this draw would have to change the item's scroll
    // offset if the mouse still held it.
    clock.AdvanceMs(100);
    mouse->DrawAnimatedCursor();  // reads nothing of the freed item (the sanitizer build checks)
    // A null handle takes the cursor away.
    EXPECT_EQ(Call(580, {0, 0, 0, 0, 0, 0}), 0);
}

// Replaces the global motion actions with a recording object, so tests can read the settings a
// native worked out without running a motion. The old pointer is restored before the base is torn
// down.
class ItemMotions : public RenderItemNatives {
protected:
    void SetUp() override {
        RenderItemNatives::SetUp();
        saved_ = gItemMotionActions;
        gItemMotionActions = &actions_;
    }
    void TearDown() override {
        gItemMotionActions = saved_;
        RenderItemNatives::TearDown();
    }
    testsupport::FakeItemMotionActions actions_;
    ItemMotionActions* saved_ = nullptr;
};

TEST_F(ItemMotions, TheGamesMotionsMoveTheItem) {
    gItemMotionActions = saved_;  // the effects subsystem's actions
    TimerTaskList tasks;
    TimerTaskList* savedTasks = gItemMotionTaskList;
    // The list is a local variable, so the global must be set back before the test returns.
    gItemMotionTaskList = &tasks;
    const int32_t item = ImageItemAt(0, 0);
    const int32_t action = Call(315, {item, 100, A(Str("(0,0,255),(40,50,255)")), 0, 0, kNone});
    ASSERT_NE(action, 0);
    // The due times are handed to the list directly, from now to 400 ms later in steps of 50. That
    // runs well past the 100 ms interval without any waiting.
    for (uint32_t t = NowMs(); t <= NowMs() + 400; t += 50) tasks.RunDue(t);
    // The item is looked up again by its handle, which also shows that it survived the end of its
    // motion. It must then rest at the last key, (40, 50).
    RenderItem* moved = ScriptHandles().Resolve<RenderItem>(item);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetX(), 40);
    EXPECT_EQ(moved->GetY(), 50);
    gItemMotionTaskList = savedTasks;
}

TEST_F(ItemMotions, SettingsDefaultsAndKeys) {
    const int32_t item = ImageItemAt(0, 0);
    const uint32_t keys = A(Str("(0,0,255),(40,50,128)"));
    // The 0xFFFF in the sixth slot cuts the list short, so the values after it must be ignored.
    // Easing stays 0.0 and spline false despite the nines, and boost stays true despite the final
    // 0.
    const int32_t action = Call(315, {item, 500, int32_t(keys), 20, 1, kNone, 9, 9, 0, 0});
    ASSERT_NE(action, 0);
    const auto& defaults = actions_.last->settings;
    EXPECT_EQ(defaults.interval, 500u);
    EXPECT_EQ(defaults.delay, 20u);
    EXPECT_TRUE(defaults.showWhileRunning);
    EXPECT_EQ(defaults.moveMode, 1);
    EXPECT_EQ(defaults.easing, 0.0);
    EXPECT_FALSE(defaults.spline);
    EXPECT_FALSE(defaults.loop);
    EXPECT_TRUE(defaults.boost);
    EXPECT_EQ(actions_.last->text, "(0,0,255),(40,50,128)");
    EXPECT_EQ(ScriptHandles().Resolve<TaskBase>(action), actions_.last);

    // Room for six 32-bit numbers, which is two keys of three values.
    const uint32_t triples = Buf(24, 0);
    const int32_t key[6] = {1, 2, 255, 30, 40, 0};
    std::memcpy(Arena().Ptr(triples), key, sizeof key);
    // Here the optional slots are given. The mode 0x102 is cut to its low byte, 2; the spline
    // switch 7 counts as true; and the easing comes as text that is read as the number 1.5.
    ASSERT_NE(Call(316, {item, 300, A(triples), 2, 0, 0, 0x102, 7, A(Str("1.5")), 1, 0}), 0);
    const auto& given = actions_.last->settings;
    EXPECT_EQ(given.moveMode, 2);
    EXPECT_TRUE(given.spline);
    EXPECT_EQ(given.easing, 1.5);
    EXPECT_TRUE(given.loop);
    EXPECT_FALSE(given.boost);
    EXPECT_EQ(actions_.last->triples, std::vector<int32_t>(key, key + 6));

    // The key array must lie inside its block.
    EXPECT_EQ(Call(316, {item, 300, A(triples), 3, 0, 0, kNone}), 0);
    EXPECT_TRUE(faulted);
}

TEST_F(ItemMotions, FailuresLeaveNoActionBehind) {
    const int32_t item = ImageItemAt(0, 0);
    // Live actions are counted first, so that the check below finds one that a failed call forgot
    // to discard.
    const size_t kept = actions_.live.size();
    // Interval 0: the item is already at its last key and no action is returned.
    actions_.lastKeyX = 40;
    actions_.lastKeyY = 50;
    EXPECT_EQ(Call(315, {item, 0, A(Str("(0,0,255),(40,50,0)")), 0, 0, kNone}), 0);
    EXPECT_EQ(Item<ImageItem>(item)->GetX(), 40);
    EXPECT_EQ(Item<ImageItem>(item)->GetY(), 50);
    EXPECT_EQ(Call(315, {item, 100, A(Str("")), 0, 0, kNone}), 0);
    EXPECT_EQ(Call(315, {item, 100, 0, 0, 0, kNone}), 0);
    // Makes the recording object refuse to start, so the native has to discard an action it
    // already has.
    actions_.startAnswer = 2;
    EXPECT_EQ(Call(315, {item, 100, A(Str("(1,1,1)")), 0, 0, kNone}), 0);
    // The four calls above each got as far as an action that was then discarded. The two calls
    // below are left out of this count.
    EXPECT_EQ(actions_.discarded, 4);
    EXPECT_EQ(actions_.live.size(), kept);
    EXPECT_EQ(Call(315, {0, 100, A(Str("(1,1,1)")), 0, 0, kNone}), 0);
    // With no actions installed the native must answer 0. TearDown puts the saved pointer back.
    gItemMotionActions = nullptr;
    EXPECT_EQ(Call(315, {item, 100, A(Str("(1,1,1)")), 0, 0, kNone}), 0);
}

}  // namespace
}  // namespace pmk
