/*
 * The display owns the surfaces and sprites; the layer's background, the sprites' images and the
 * draw lists' nodes are plain pointers to them. A test sets sizes, failing names or spriteResult
 * first, runs a loader, and then checks the recorded calls and what pictures and sprites still
 * contain. Destroying a sprite also takes it out of its draw list, but destroying a picture does
 * not reset a sprite or background that points to it.
 */
#pragma once
// A display, layer, draw lists and sprites that record what the image-map
// loaders do to them. Pictures are real surfaces of a size chosen per file
// name (1 x 1 unless set); loads of chosen names fail. Whatever the display
// still holds is what a loader left behind.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphics/ImageSurface.h"
#include "resources/SceneInterfaces.h"

namespace pmk::testsupport {

class FakeDrawList;

class FakeSprite : public DrawableInterface {
public:
    ImageBase* image = nullptr;
    Rect source;
    int32_t x = 0;
    int32_t y = 0;
    uint8_t alpha = 255;
    uint8_t visible = 1;
    FakeDrawList* list = nullptr;

    void SetAlpha(uint8_t a) override { alpha = a; }
    void SetVisible(uint8_t v) override { visible = v; }
};

class FakeDrawList : public DrawListInterface {
public:
    struct Node {
        DrawableInterface* drawable;
        int32_t priority;
        int32_t value;
    };
    std::vector<Node> nodes;

    // Keeps the nodes in ascending priority, with equal ones in order of insertion: into 10, 20,
    // 20, 30 a new 20 goes just before the 30. If no node has a higher priority, the new one goes
    // last. value is stored without affecting the order.
    void InsertAfterEquals(DrawableInterface* drawable, int32_t priority, int32_t value) override {
        auto at = std::find_if(nodes.begin(), nodes.end(), [&](const Node& n) { return n.priority > priority; });
        nodes.insert(at, Node{drawable, priority, value});
        // The cast is unchecked, so the drawable must be a FakeSprite. The link names the last
        // list the sprite was inserted into, and that is the one DestroyDrawableRef clears.
        static_cast<FakeSprite*>(drawable)->list = this;
    }
    void Remove(DrawableInterface* drawable) {
        std::erase_if(nodes, [&](const Node& n) { return n.drawable == drawable; });
    }
};

class FakeLayer : public LayerInterface {
public:
    explicit FakeLayer(bool withOverlay = false) {
        if (withOverlay) overlay = std::make_unique<FakeDrawList>();
    }

    struct Background {
        ImageBase* image;
        int32_t x;
        int32_t y;
        bool redrawNow;
    };
    ImageBase* background = nullptr;
    std::vector<Background> backgroundCalls;
    FakeDrawList own;
    std::unique_ptr<FakeDrawList> overlay;

    void SetBackgroundImage(ImageBase* image, int32_t x, int32_t y, bool redrawNow) override {
        background = image;
        backgroundCalls.push_back({image, x, y, redrawNow});
    }
    DrawListInterface* GetDrawList() override { return &own; }
    // Null unless the layer was constructed with an overlay, so a test can cover both kinds of
    // layer.
    DrawListInterface* GetOverlayDrawList() override { return overlay.get(); }
};

class FakeImageDisplay : public ImageDisplayInterface {
public:
    struct Load {
        std::string path;
        bool eightBit;
    };
    struct Extent {
        int32_t width;
        int32_t height;
    };
    std::map<std::string, Extent> sizes;  // by file name (the path's last element)
    std::set<std::string> failing;        // file names whose loads fail
    int loadFailure = 3;
    // A non-zero value makes CreateSprite return it, with no sprite made and *out null.
    int spriteResult = 0;
    std::vector<Load> loads;
    std::vector<std::unique_ptr<ImageSurface>> pictures;  // alive, in creation order
    std::vector<std::unique_ptr<FakeSprite>> sprites;     // alive, in creation order

    // The unnamed arguments are ignored; the file name alone decides the result and the size.
    int LoadImage(ImageBase** out, const char* name, const void*, uint32_t, int) override {
        return Make(out, name, false);
    }
    int LoadImage8(ImageBase** out, const char* name, const void*, uint32_t, int) override {
        return Make(out, name, true);
    }
    int CreateSprite(DrawableInterface** out, ImageBase* image, const Rect* source, int32_t x, int32_t y) override {
        *out = nullptr;
        if (spriteResult != 0) return spriteResult;
        auto sprite = std::make_unique<FakeSprite>();
        sprite->image = image;
        // A null source is stored as a default Rect, so the record does not tell the two apart.
        sprite->source = source ? *source : Rect{};
        sprite->x = x;
        sprite->y = y;
        *out = sprite.get();
        sprites.push_back(std::move(sprite));
        return 0;
    }
    // The caller's pointer becomes null only if the sprite was found; an unknown pointer is left
    // as it is.
    void DestroyDrawableRef(DrawableInterface** drawable) override {
        auto found = std::find_if(sprites.begin(), sprites.end(), [&](const auto& s) { return s.get() == *drawable; });
        if (found == sprites.end()) return;
        // The list entry must go before the sprite is freed, or its node would dangle.
        if ((*found)->list) (*found)->list->Remove(found->get());
        sprites.erase(found);
        *drawable = nullptr;
    }
    void DestroyObjectRef(ImageBase** object) override {
        auto found = std::find_if(pictures.begin(), pictures.end(), [&](const auto& p) { return p.get() == *object; });
        if (found == pictures.end()) return;
        pictures.erase(found);
        *object = nullptr;
    }

    // Cuts after the last slash of either kind. A path without one comes back whole, and a path
    // ending in one gives an empty name.
    static std::string FileName(const std::string& path) {
        const size_t cut = path.find_last_of("\\/");
        return cut == std::string::npos ? path : path.substr(cut + 1);
    }

private:
    int Make(ImageBase** out, const char* name, bool eightBit) {
        *out = nullptr;
        // Logged before the outcome is decided, so failed loads appear in loads too.
        loads.push_back({name, eightBit});
        const std::string file = FileName(name);
        // Checked before the size, so a name in both failing and sizes fails.
        if (failing.count(file)) return loadFailure;
        const auto size = sizes.find(file);
        const Extent extent = size == sizes.end() ? Extent{1, 1} : size->second;
        auto picture = std::make_unique<ImageSurface>();
        // A size the surface rejects gives 6, which differs from the default loadFailure; the
        // unique_ptr frees the surface.
        if (picture->Create(extent.width, extent.height, eightBit ? 8 : 32, 0) != 0) return 6;
        *out = picture.get();
        pictures.push_back(std::move(picture));
        return 0;
    }
};

}  // namespace pmk::testsupport
