/*
 * Looks at an X server and acts on it as a separate client would, so tests judge windows, focus,
 * stacking and pixels by what the server holds. The look-ups and requests open a connection for
 * the one call and close it before they return; without a connection they answer as if nothing was
 * found. WaitForWindow and Unmanaged search through FindTopLevel, FindNamed and TitleOf, with X
 * errors swallowed because a window can go between two requests. OtherClient and OwnServer last
 * longer: one holds a connection and its window, the other a server process.
 */
#include "tests/sdl/XScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace xtest {

namespace {
// Xlib ignores the value returned here. The refused call itself still reports failure to its
// caller, and that status is what the functions below test.
int LetPass(Display*, XErrorEvent*) { return 0; }
}  // namespace

// The error handler belongs to the whole process, not to one connection, so the old one is kept
// here and put back by the destructor. Scopes that overlap must end in the reverse order of their
// start, or a stale handler is restored.
ScopedXErrorsIgnored::ScopedXErrorsIgnored() : old_(reinterpret_cast<void*>(XSetErrorHandler(&LetPass))) {}
ScopedXErrorsIgnored::~ScopedXErrorsIgnored() { XSetErrorHandler(reinterpret_cast<XErrorHandler>(old_)); }

// Reads from the root window, so the picture holds whatever windows are visible in that rectangle.
// The rectangle must lie inside the screen, or the server refuses it with BadMatch. The result is
// empty when there is no connection or no image.
std::vector<uint32_t> Grab(int x, int y, int width, int height) {
    std::vector<uint32_t> pixels;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return pixels;
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image) {
        pixels.reserve(size_t(width) * size_t(height));
        for (int row = 0; row < height; ++row) {
            // Rows go top to bottom, so the pixel at (col, row) lands at row * width + col: with
            // width 300, (4, 4) is element 1204. The mask drops the top byte, so 0xFF123456
            // compares equal to 0x123456.
            for (int col = 0; col < width; ++col) pixels.push_back(uint32_t(XGetPixel(image, col, row)) & 0xFFFFFF);
        }
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return pixels;
}

bool ServerHasSharedMemory() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    int opcode = 0, event = 0, error = 0;
    // Tells whether the server offers the extension, not whether this client could attach a
    // segment. The three numbers are required outputs that nothing here uses.
    const bool has = XQueryExtension(d, "MIT-SHM", &opcode, &event, &error);
    XCloseDisplay(d);
    return has;
}

bool CoverAndUncover(int x, int y, int width, int height) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XSetWindowAttributes a{};
    // A window manager leaves such a window alone: no frame, no other place, no delay before it is
    // mapped.
    a.override_redirect = True;
    a.background_pixel = BlackPixel(d, DefaultScreen(d));
    const Window cover = XCreateWindow(d, DefaultRootWindow(d), x, y, unsigned(width), unsigned(height), 0,
                                       CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    // Must come before the mapping: an expose sent while nobody had asked for it is lost, and
    // XWindowEvent below would wait for ever.
    XSelectInput(d, cover, ExposureMask);
    XMapRaised(d, cover);
    // Drawn once the server sends its own expose: the black is then on the screen.
    XEvent e{};
    XWindowEvent(d, cover, ExposureMask, &e);
    XSync(d, False);
    XDestroyWindow(d, cover);
    // Returns only after the server has handled the destroy, so the area is already uncovered when
    // the caller goes on.
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

namespace {

// A window's title: the UTF-8 _NET_WM_NAME where set, else WM_NAME.
std::string TitleOf(Display* d, Window w) {
    std::string title;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The length of 1024 counts 32-bit units, so up to 4096 bytes of title are read. Format 8 is
    // required because only then does items count bytes.
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False, AnyPropertyType, &type, &format,
                           &items, &after, &data) == Success &&
        data && format == 8) {
        title.assign(reinterpret_cast<const char*>(data), items);
    }
    // Xlib can hand back a buffer even for an empty or unsuitable property, so it is freed
    // whatever the test above said.
    if (data) XFree(data);
    char* name = nullptr;
    if (title.empty() && XFetchName(d, w, &name) && name) title = name;
    if (name) XFree(name);
    return title;
}

// The mapped window with this title among parent's children, or 0; with depth 2 the children of
// unnamed windows are looked at too, since a window manager puts each client in a frame of its own.
Window FindNamed(Display* d, Window parentWindow, const std::string& title, int depth, XWindowAttributes* attributes) {
    // Children come bottom first and the search stops at the first match, so of two windows with
    // the same title the lower one is found. The caller's attributes are written only on a match.
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (XQueryTree(d, parentWindow, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes a;
            // A child that went after the listing fails here and is skipped, as is one that is not
            // on the screen.
            if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
            const std::string name = TitleOf(d, children[i]);
            if (name == title) {
                *attributes = a;
                found = children[i];
            } else if (name.empty() && depth > 1) {
                // From the root with depth 2, an unnamed frame's children are searched with depth
                // 1, and the search goes no deeper. Attributes found this way give x and y
                // relative to the frame, not the screen.
                found = FindNamed(d, children[i], title, depth - 1, attributes);
            }
        }
        if (children) XFree(children);
    }
    return found;
}

// The mapped top-level window with this title, or 0.
Window FindTopLevel(Display* d, const std::string& title, XWindowAttributes* attributes) {
    // Without this, a window destroyed between the listing and a question about it would reach
    // Xlib's default handler, which ends the program.
    ScopedXErrorsIgnored gone;
    return FindNamed(d, DefaultRootWindow(d), title, 2, attributes);
}

// The root's child holding w: w itself, or the window manager's frame around it.
Window RootChildOf(Display* d, Window w) {
    // Climbs one parent at a time. For a client in a frame the first pass finds the frame as
    // parent, the second finds the root above the frame and returns the frame. The root itself, 0
    // or a window that went gives 0.
    const Window root = DefaultRootWindow(d);
    while (w != 0 && w != root) {
        Window r = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, w, &r, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root) return w;
        w = parent;
    }
    return 0;
}

}  // namespace

// Sends the message a window manager sends when the user presses the close box. It is a request to
// the window's client: true means the event was sent, not that the window closed.
bool PressCloseBox(unsigned long window) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers to the client that created the window, whatever
    // events that client selected.
    const bool sent = XSendEvent(d, window, False, NoEventMask, &e) != 0;
    XSync(d, False);
    XCloseDisplay(d);
    return sent;
}

bool FocusTheRoot() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    // Takes the keyboard from any client's window; FocusedTopLevel then answers 0, since its climb
    // stops at once on the root.
    XSetInputFocus(d, DefaultRootWindow(d), RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

unsigned long FocusedTopLevel() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 0;
    ScopedXErrorsIgnored gone;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    const Window root = DefaultRootWindow(d);
    // Up to the top-level window: the named one, inside a window manager's frame when there is one.
    Window topLevel = 0;
    // The focus can also be None (0) or PointerRoot (1), which are not windows and have no parent
    // to ask for.
    while (focus != 0 && focus != root && focus != PointerRoot) {
        // Overwritten on the way up, so the outermost titled window wins: an unnamed input child,
        // then a titled client, then an unnamed frame gives the client.
        if (!TitleOf(d, focus).empty()) topLevel = focus;
        Window r = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, focus, &r, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == root) {
            // Nothing on the way had a title, so the root's own child stands for the window.
            if (topLevel == 0) topLevel = focus;
            break;
        }
        focus = parent;
    }
    XCloseDisplay(d);
    return topLevel;
}

namespace {
// A window-valued property of the root; 0 where it is not set.
unsigned long RootWindowProperty(const char* name) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 0;
    unsigned long value = 0;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // One unit is asked for, and it must be of type WINDOW: another type yields no items and value
    // stays 0. Format 32 data arrives as unsigned longs, also where a long has 64 bits.
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, name, False), 0, 1, False, XA_WINDOW, &type,
                           &format, &items, &after, &data) == Success &&
        data && format == 32 && items == 1)
        value = *reinterpret_cast<const unsigned long*>(data);
    if (data) XFree(data);
    XCloseDisplay(d);
    return value;
}
}  // namespace

// The window manager keeps this property, so without one it is normally unset and the answer is 0,
// even while a window has the focus. FocusedTopLevel asks the server itself.
unsigned long ActiveWindow() { return RootWindowProperty("_NET_ACTIVE_WINDOW"); }

bool WindowManagerRuns() { return RootWindowProperty("_NET_SUPPORTING_WM_CHECK") != 0; }

bool StackedAbove(unsigned long window, unsigned long other) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    ScopedXErrorsIgnored gone;
    // Stacking order exists only among siblings, so both windows are first traced to the root's
    // children that hold them. Two windows in one frame get the same place, and neither counts as
    // above the other.
    const Window a = RootChildOf(d, window), b = RootChildOf(d, other);
    int placeA = -1, placeB = -1;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // The root's children come bottom first.
    if (a && b && XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            if (children[i] == a) placeA = int(i);
            if (children[i] == b) placeB = int(i);
        }
    }
    // Still null when a window was not found and the query never ran.
    if (children) XFree(children);
    XCloseDisplay(d);
    return placeA >= 0 && placeB >= 0 && placeA > placeB;
}

unsigned long WaitForWindow(const std::string& title, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 0;
    Window found = 0;
    XWindowAttributes a;
    // The search comes before the clock, so ms 0 means exactly one look. With 120 ms it looks at
    // about 0, 50, 100 and 150 ms, so the last look can come after the deadline.
    while (!(found = FindTopLevel(d, title, &a)) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(d);
    return found;
}

bool Unmanaged(const std::string& title) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XWindowAttributes a{};
    // The attributes count only if the window was found, so false means either a managed window or
    // none with this title.
    const bool unmanaged = FindTopLevel(d, title, &a) != 0 && a.override_redirect;
    XCloseDisplay(d);
    return unmanaged;
}

// Looks only at the root's direct children and only at WM_NAME, so a client inside a window
// manager's frame is not found. Being a child of the root, the match has its x and y on the screen
// already. out is left alone when nothing matches.
bool FindWindow(const std::string& title, Geometry* out) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    ScopedXErrorsIgnored gone;
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (XQueryTree(d, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            XWindowAttributes a;
            if (!XFetchName(d, children[i], &name) || !name) continue;
            if (title == name && XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) {
                *out = {a.x, a.y, a.width, a.height};
                found = true;
            }
            XFree(name);
        }
        if (children) XFree(children);
    }
    XCloseDisplay(d);
    return found;
}

bool WindowPlace(unsigned long window, Geometry* out) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    // Lives past XCloseDisplay, which still exchanges with the server, so an error arriving that
    // late is swallowed too.
    ScopedXErrorsIgnored gone;
    XWindowAttributes a;
    bool found = false;
    if (XGetWindowAttributes(d, window, &a) && a.map_state == IsViewable) {
        int x = 0, y = 0;
        Window child = 0;
        // The attributes' x and y are relative to the parent, so the window's own corner is
        // translated to the root: a client at (4, 24) in a borderless frame at (100, 100) gives
        // (104, 124).
        found = XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
        *out = {x, y, a.width, a.height};
    }
    XCloseDisplay(d);
    return found;
}

Geometry ScreenSize() {
    Geometry g;
    if (Display* d = XOpenDisplay(nullptr)) {
        // The size comes with the connection's set-up data, so no further request is made.
        g.width = DisplayWidth(d, DefaultScreen(d));
        g.height = DisplayHeight(d, DefaultScreen(d));
        XCloseDisplay(d);
    }
    return g;
}

bool WindowIcon(const std::string& title, Picture* out) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned count = 0;
    bool found = false;
    Atom icon = XInternAtom(d, "_NET_WM_ICON", False);
    if (XQueryTree(d, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            if (!XFetchName(d, children[i], &name) || !name) continue;
            bool named = title == name;
            // Freed before the test below, so that skipping a window leaks nothing.
            XFree(name);
            if (!named) continue;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(d, children[i], icon, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &items, &after,
                                   &data) == Success &&
                data && format == 32 && items >= 2) {
                // Format-32 properties come as longs on the client side.
                const auto* v = reinterpret_cast<const unsigned long*>(data);
                // The property is a width, a height, then the rows of ARGB pixels, possibly
                // followed by further pictures; only the first picture is taken.
                out->width = int(v[0]);
                out->height = int(v[1]);
                size_t n = size_t(out->width) * size_t(out->height);
                // The size is the property's own claim, so it is checked against what arrived
                // before a pixel is read: 48 x 48 needs 2 + 2304 values. If too few came, width
                // and height are already set though the answer may be false.
                if (items >= 2 + n) {
                    out->pixels.assign(n, 0);
                    for (size_t p = 0; p < n; ++p) out->pixels[p] = uint32_t(v[2 + p]);
                    found = true;
                }
            }
            if (data) XFree(data);
        }
        if (children) XFree(children);
    }
    XCloseDisplay(d);
    return found;
}

bool PointerPicture(Picture* out) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    int event = 0, error = 0;
    bool found = false;
    // The query also makes the extension known on this connection, which has to happen before the
    // cursor request.
    if (XFixesQueryExtension(d, &event, &error)) {
        if (XFixesCursorImage* c = XFixesGetCursorImage(d)) {
            out->width = c->width;
            out->height = c->height;
            out->hotX = c->xhot;
            out->hotY = c->yhot;
            out->pixels.assign(size_t(c->width) * size_t(c->height), 0);
            // The library gives an unsigned long per pixel with the 32-bit ARGB value in its low
            // half, hence the narrowing copy.
            for (size_t p = 0; p < out->pixels.size(); ++p) out->pixels[p] = uint32_t(c->pixels[p]);
            // The pixels lie in the same allocation as the image, so this frees both.
            XFree(c);
            found = true;
        }
    }
    XCloseDisplay(d);
    return found;
}

bool RequestMaximise(const std::string& title) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XWindowAttributes a;
    const Window w = FindNamed(d, DefaultRootWindow(d), title, 2, &a);
    if (w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1;  // add
        // Both directions travel in one message, so the window manager can treat them as a single
        // maximise.
        e.xclient.data.l[1] = long(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
        e.xclient.data.l[2] = long(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
        e.xclient.data.l[3] = 1;  // from an application
        // Addressed to the root with these two masks, the event reaches the window manager and not
        // the window. The function's true means the window was found, not that it was maximised.
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XSync(d, False);
    }
    XCloseDisplay(d);
    return w != 0;
}

// Plays the source's side of an XDND drag: enter, position, wait for the target's consent, drop,
// hand over the list when asked, wait for the finish. x and y are screen coordinates. False means
// no connection, a refusal or ten seconds without a finish.
bool DropFiles(unsigned long window, int x, int y, const std::string& uriList) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    // Never mapped: it exists to own the selection and to be the address the target replies to,
    // sent as the first value of each message.
    const Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(d, "XdndSelection", False), uris = XInternAtom(d, "text/uri-list", False),
               status = XInternAtom(d, "XdndStatus", False), finished = XInternAtom(d, "XdndFinished", False);
    // Owned before the first message, since the target may ask for the data as soon as it knows of
    // the drag.
    XSetSelectionOwner(d, selection, source, CurrentTime);
    const auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(d, type, False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(source);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(d, window, False, NoEventMask, &e);
        XFlush(d);
    };
    // The protocol version, 5, sits in the top byte. The lowest bit stays 0, which says that the
    // offered types fit in the three slots of this message.
    send("XdndEnter", 5L << 24, long(uris), 0, 0);
    // The point is packed into one value, x in the upper 16 bits: (300, 200) becomes 300 * 65536 +
    // 200 = 19661000.
    send("XdndPosition", 0, (long(x) << 16) | y, CurrentTime, long(XInternAtom(d, "XdndActionCopy", False)));
    bool dropped = false, done = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < until) {
        // XNextEvent blocks when the queue is empty, which would defeat the deadline, so it is
        // called only when an event waits.
        if (!XPending(d)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == ClientMessage && Atom(e.xclient.message_type) == status) {
            if (!(e.xclient.data.l[1] & 1)) break;  // refused
            // A target may send more than one status; the drop goes out for the first accepting
            // one only.
            if (!dropped) send("XdndDrop", 0, CurrentTime, 0, 0);
            dropped = true;
        } else if (e.type == ClientMessage && Atom(e.xclient.message_type) == finished) {
            done = true;
        } else if (e.type == SelectionRequest) {
            const XSelectionRequestEvent& r = e.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = r.requestor;
            reply.xselection.selection = r.selection;
            reply.xselection.target = r.target;
            reply.xselection.time = r.time;
            // None tells the requestor that the conversion was refused. It is replaced only after
            // the list has been written to the requestor's property, and a reply goes out either
            // way so the target is not left waiting.
            reply.xselection.property = None;
            if (r.target == uris) {
                XChangeProperty(d, r.requestor, r.property, uris, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uriList.data()), int(uriList.size()));
                reply.xselection.property = r.property;
            }
            XSendEvent(d, r.requestor, False, NoEventMask, &reply);
            XFlush(d);
        }
    }
    XDestroyWindow(d, source);
    XCloseDisplay(d);
    return done;
}

OtherClient::OtherClient(const std::string& title, int x, int y, int width, int height, bool unmanaged) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    // The connection stays open for the object's life, because the server destroys a client's
    // windows when its connection closes. The other methods take a null display_ to mean there is
    // no window.
    display_ = d;
    window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, unsigned(width), unsigned(height), 0, 0, 0x808080);
    if (unmanaged) {
        XSetWindowAttributes a{};
        a.override_redirect = True;
        // Set before the mapping, since the flag is looked at when the map request arrives.
        XChangeWindowAttributes(d, window_, CWOverrideRedirect, &a);
    }
    XStoreName(d, window_, title.c_str());
    XMapRaised(d, window_);
    // The server has now seen the map request, but a window manager may still hold the window
    // back, which is why Focus waits for Viewable.
    XSync(d, False);
}

OtherClient::~OtherClient() {
    auto* d = static_cast<Display*>(display_);
    if (!d) return;
    XDestroyWindow(d, window_);
    XCloseDisplay(d);
}

bool OtherClient::Viewable() {
    auto* d = static_cast<Display*>(display_);
    XWindowAttributes a;
    return d && XGetWindowAttributes(d, window_, &a) && a.map_state == IsViewable;
}

// Waits up to about two seconds (200 times 10 ms), because the server refuses the focus to a
// window that is not viewable. True means the request was made, not that the window still has the
// focus.
bool OtherClient::Focus() {
    auto* d = static_cast<Display*>(display_);
    if (!d) return false;
    // Mapped before it may take the focus.
    for (int i = 0; i < 200 && !Viewable(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    XSetInputFocus(d, window_, RevertToParent, CurrentTime);
    XSync(d, False);
    return true;
}

std::unique_ptr<platform::Backend> StartSdl(std::string* why) {
    for (int attempt = 0;; ++attempt) {
        std::unique_ptr<platform::Backend> sdl = platform::CreateSdlBackend(why);
        // Five attempts in all, numbers 0 to 4, with four pauses of 200 ms between them. After the
        // last failure the null pointer goes back to the caller.
        if (sdl || attempt == 4) return sdl;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// Gives the keysym to a key code that has none, so a test can type a character the layout lacks.
// The change is made in the server and outlasts this connection. False means no code was free.
bool BindSpareKey(unsigned long keysym) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    int low = 0, high = 0, perCode = 0;
    XDisplayKeycodes(d, &low, &high);
    // Both ends of the range are valid codes, hence the + 1. The table holds perCode keysyms for
    // each code in turn: with low 8 and perCode 7, code 10 has elements 14 to 20.
    KeySym* map = XGetKeyboardMapping(d, KeyCode(low), high - low + 1, &perCode);
    bool bound = false;
    for (int code = high; code >= low && map && !bound; --code) {
        bool empty = true;
        for (int i = 0; i < perCode; ++i) empty = empty && map[(code - low) * perCode + i] == NoSymbol;
        if (!empty) continue;
        // The same keysym without and with shift, so the state of shift does not change what the
        // key gives.
        KeySym both[2] = {keysym, keysym};
        XChangeKeyboardMapping(d, code, 2, both, 1);
        bound = true;
    }
    if (map) XFree(map);
    XSync(d, False);
    XCloseDisplay(d);
    return bound;
}

// xdotool reads its text in the locale's encoding: UTF-8 here.
bool Xdotool(const std::string& args, int seconds) {
    // The line goes through a shell, so the caller must quote its arguments, as FocusWindow does
    // with its title pattern. When the time runs out, timeout ends xdotool and exits non-zero,
    // which gives false.
    std::string cmd = "LC_ALL=C.UTF-8 timeout " + std::to_string(seconds) + " xdotool " + args;
    return std::system(cmd.c_str()) == 0;
}

OwnServer::OwnServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    // The child becomes the server and inherits the pipe's write end; -displayfd makes it choose a
    // free display number and write it there.
    pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // The server writes its number once it takes connections.
    std::string number;
    // The loop below ends at the newline or at the end of the pipe. The parent has closed its own
    // write end, so a server that dies early ends the read instead of blocking it.
    char ch;
    while (::read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    ::close(fds[0]);
    // No number means that the server did not start; End then reaps the child and leaves pid at
    // -1, which is what callers must test, since display is filled in regardless.
    if (number.empty()) End();
    display = ":" + number;
}

// Kills the server outright, so its clients simply lose their connections, and waits so that the
// process is gone on return.
void OwnServer::End() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // Makes a second call do nothing; the old number could by then belong to another process.
    pid = -1;
}

}  // namespace xtest
