// The test host set up for the practice pond on the simulated desktop, as a player sets Quorvel up
// for it, and the pond's frames as the session reads them.
#pragma once

#include <string>

#include "bmp/bmp.h"
#include "platform/sim/sim.h"
#include "pond/pond.h"
#include "pond/pond_sim.h"
#include "test_host.h"

namespace fishing_test {

// The bobber colour position on the pond's indicator and its colour, and a hand that
// rests the pointer on each new bobber as the scanning line appears (`pond` and `desktop` outlive
// the session).
inline void SetUpForThePond(TestHost& host, const pond::SimPond& pond, sim::Desktop& desktop,
                            const pond::Color& indicator = pond::Options{}.indicator) {
    host.xText = std::to_wstring(pond::kIndicatorPosition.x);
    host.yText = std::to_wstring(pond::kIndicatorPosition.y);
    host.color = {indicator.r, indicator.g, indicator.b};
    host.onLog = [&pond, &desktop](const std::string& text) {
        if (!text.ends_with("Scanning for Fish\n"))
            return;
        if (const auto hot = pond.HotAreaOnScreen())
            desktop.UserMovePointer({(hot->left + hot->right) / 2, (hot->top + hot->bottom) / 2});
    };
}

// A frame of the pond model as a BMP, the way the session reads one.
inline BMP FrameOf(const pond::Pond& model) {
    pond::BufferCanvas canvas(pond::kDefaultWidth, pond::kDefaultHeight);
    model.Paint(canvas);
    BMP frame;
    frame.SetSize(canvas.Width(), canvas.Height());
    for (int y = 0; y < canvas.Height(); ++y) {
        for (int x = 0; x < canvas.Width(); ++x) {
            const pond::Color c = canvas.At(x, y);
            frame.SetPixel(x, y, RGBApixel{c.b, c.g, c.r, 0});
        }
    }
    return frame;
}

}  // namespace fishing_test
