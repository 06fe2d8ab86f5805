/*
 * Puts a private Display in the global gDisplay for the length of one test, so natives called
 * through NativeCall create their objects there. SetUp builds the blend tables and installs the
 * text creators and trigonometric tables before a native can run. The helpers then create objects
 * through the natives and answer script handles, which Resolve turns back into pointers. TearDown
 * empties the display before the saved global returns.
 */
#pragma once
// Natives over a display of their own: the text library's creators and the
// fake font service behind it, the blend and trigonometric tables, and the
// application's side as a fake with its own task list.
#include <gtest/gtest.h>

#include "display/device/Display.h"
#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "script/natives/ScriptHandleTable.h"
#include "tests/script/NativeCallFixture.h"
#include "tests/support/FakeDisplayNativeServices.h"
#include "tests/support/FakeFontService.h"
#include "text_ui/fonts/FontBase.h"
#include "text_ui/fonts/FontCreators.h"
#include "text_ui/fonts/SurfaceText.h"

namespace pmk::testsupport {

class DisplayNativeTest : public NativeCall {
protected:
    void SetUp() override {
        NativeCall::SetUp();
        InitBlendTables();
        savedDisplay_ = gDisplay;
        gDisplay = &display;
        display.SetTextCreators(&TextCreators());
        gTrigTables = &trig;
    }
    void TearDown() override {
        // Cleared before the fonts are destroyed, so the global cannot be left pointing at one of
        // them.
        gDefaultFont = nullptr;
        display.DestroyAllObjects();
        display.DestroyAllFonts();
        gDisplay = savedDisplay_;
        gTrigTables = nullptr;
        NativeCall::TearDown();
    }

    template <class T>
    T* Resolve(int32_t handle) {
        return ScriptHandles().Resolve<T>(handle);
    }
    int32_t Image(int32_t width = 8, int32_t height = 8, int bpp = 32) { return Call(231, {width, height, bpp, 0}); }
    int32_t DcCanvas(int32_t width = 8, int32_t height = 8, int layerMode = 1) {
        return Call(238, {width, height, 32, layerMode});
    }
    int32_t MemoryCanvas(int32_t width = 8, int32_t height = 8, int withLayer = 1) {
        return Call(239, {width, height, 32, withLayer});
    }
    int32_t GdiFontHandle(int32_t height = 16) { return Call(167, {A(Str("IPAGothic")), height}); }
    int32_t GlyphFontHandle(int32_t height = 16) { return Call(168, {A(Str("IPAGothic")), height}); }

    // Declared ahead of display because members are destroyed in reverse order: the fake font
    // service outlives the display that was given fonts from it.
    ScopedFakeFonts fonts;
    Display display;
    FakeDisplayNativeServices services;
    TrigTables trig;

private:
    Display* savedDisplay_ = nullptr;
};

}  // namespace pmk::testsupport
