// Reading a window's pixels off the X server and telling when they stop changing, for the
// benchmarks that time a window until it is settled on screen. Header-only; needs Xlib.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace bench {

// The window's pixels, as 0xRRGGBB; empty when the window cannot be read (gone, or not viewable).
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<unsigned long> pixels;

    bool empty() const { return pixels.empty(); }
    bool operator==(const Frame&) const = default;
};

inline Frame grab(Display* display, Window window) {
    Frame frame;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return frame;
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) return frame;
    frame.width = image->width;
    frame.height = image->height;
    frame.pixels.reserve(size_t(frame.width) * frame.height);
    // The common 32-bit layout is read directly; XGetPixel per pixel is several times slower.
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int y = 0; y < frame.height; ++y) {
        if (direct) {
            const auto* row = reinterpret_cast<const unsigned char*>(image->data + size_t(y) * image->bytes_per_line);
            for (int x = 0; x < frame.width; ++x) {
                const unsigned char* p = row + size_t(x) * 4;
                frame.pixels.push_back((unsigned long)p[0] | (unsigned long)p[1] << 8 | (unsigned long)p[2] << 16);
            }
        } else {
            for (int x = 0; x < frame.width; ++x) frame.pixels.push_back(XGetPixel(image, x, y) & 0xffffff);
        }
    }
    XDestroyImage(image);
    return frame;
}

// Distinct colours of a frame, counted up to `cap`: a window maps blank, in one colour, and a
// page's text alone brings dozens of anti-aliased shades.
inline int colours(const Frame& frame, int cap) {
    std::set<unsigned long> seen;
    for (unsigned long pixel : frame.pixels) {
        if (seen.insert(pixel).second && int(seen.size()) >= cap) break;
    }
    return int(seen.size());
}

inline void write_ppm(const std::string& path, const Frame& frame) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << frame.width << ' ' << frame.height << "\n255\n";
    for (unsigned long pixel : frame.pixels) {
        const char rgb[3] = {char(pixel >> 16), char(pixel >> 8), char(pixel)};
        out.write(rgb, 3);
    }
}

// Follows the frames of one window: when it last changed, and whether it has held still since
// for a given time. A frame that cannot be read (the window unmapped) counts as a change.
class SettleTracker {
public:
    using Clock = std::chrono::steady_clock;

    explicit SettleTracker(std::chrono::milliseconds still) : still_(still) {}

    // Returns whether the frame differs from the previous one.
    bool see(Frame frame, Clock::time_point at) {
        if (seen_any_ && frame == last_) return false;
        last_ = std::move(frame);
        changed_at_ = at;
        seen_any_ = true;
        ++changes_;
        return true;
    }

    bool settled(Clock::time_point now) const { return seen_any_ && !last_.empty() && now - changed_at_ >= still_; }
    Clock::time_point changed_at() const { return changed_at_; }
    const Frame& frame() const { return last_; }
    int changes() const { return changes_; }

private:
    std::chrono::milliseconds still_;
    Frame last_;
    Clock::time_point changed_at_{};
    bool seen_any_ = false;
    int changes_ = 0;
};

}  // namespace bench
