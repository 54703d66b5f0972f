// The size strip: a wedge that widens towards the large sizes, and under the finger a jump by
// percentage with the size of the item there in the bubble.
#include "BarTouch.h"
#include "IndexStrip.h"
#include "SizeScale.h"
#include "StripFactories.h"
#include "ThumbGeometry.h"
#include "list/GdiObjects.h"

#include <new>

namespace shell {

namespace {

// Build records the scale and which end holds the large sizes; Draw paints the wedge, and OnTouch
// sends a plain bar touch and labels the bubble with the size the list answers.
class SizeStrip final : public IndexStrip {
  public:
    explicit SizeStrip(StripHost& host) : m_host(host) {}

    void OnTouch(POINT point, bool released) override;
    void Draw(HDC dc, const RECT& strip, const RECT& clip) override;
    bool Build(IndexLabelSource& source) override;
    void Destroy() override { delete this; }
    bool Highlight(RECT*, wchar_t, uint32_t) override { return false; }

  private:
    StripHost& m_host;
    SizeScale m_scale;
    // True when the last item is at least as large as the first.
    bool m_largeAtBottom = true;
    bool m_built = false;
};

// A null label reads as size 0.
uint32_t SizeOf(IndexLabelSource& source, int index) {
    const auto* size = static_cast<const uint32_t*>(source.Label(index, kLabelSize));
    return size ? *size : 0;
}

bool SizeStrip::Build(IndexLabelSource& source) {
    int first = 0, last = 0;
    m_built = false;
    // Fewer than two items leave the strip unbuilt.
    if (!source.Range(kLabelSize, &first, &last) || last - first < 1) return false;
    const uint32_t firstSize = SizeOf(source, first), lastSize = SizeOf(source, last);
    m_scale = ComputeSizeScale(firstSize, lastSize);
    m_largeAtBottom = lastSize >= firstSize;
    m_built = true;
    return true;
}

void SizeStrip::Draw(HDC dc, const RECT& strip, const RECT&) {
    // Nothing is drawn before a successful Build, nor when the skin defines no wedge colour.
    if (!m_built || !m_host.Colours().IsDefined(barslot::kWedge)) return;
    const int b = m_host.Border();
    const LONG top = strip.top + 2 * b, bottom = strip.bottom - 2 * b;
    if (bottom <= top) return;
    // The right edge spans the full height and the third corner sits at the left on the large-size
    // end, so the wedge is widest where sizes are largest.
    const POINT corners[3] = {{strip.right, top}, {strip.right, bottom},
                              {strip.left, m_largeAtBottom ? bottom : top}};
    UniqueBrush brush(CreateSolidBrush(m_host.Colours().Colour(barslot::kWedge)));
    SelectedObject selectedBrush(dc, brush.Get());
    // The null pen leaves the wedge without an outline.
    SelectedObject selectedPen(dc, GetStockObject(NULL_PEN));
    Polygon(dc, corners, 3);
}

void SizeStrip::OnTouch(POINT point, bool released) {
    // A release hides the bubble and tells the list the touch ended.
    if (released) {
        m_host.ShowBubble(L"");
        BarRecord record;
        m_host.SendCommand(record, static_cast<uint32_t>(kBarTouchEnded));
        return;
    }
    RECT client = m_host.StripRect();
    client.right += 2 * m_host.Border();
    const RECT track = TrackRect(client, true, true, m_host.Border());
    // The touch is translated against the track's top and height into a record and a region, which
    // go to the list unchanged.
    BarTouchCommand command = PlainBarTouch(point.y, track.top, track.bottom - track.top);
    m_host.SendCommand(command.record, command.region);
    // For a percentage the list answers the size of the item there in the record.
    const uint32_t size = static_cast<uint32_t>(command.record.first);
    // Only a percentage jump that reported a nonzero size shows a bubble; every other answer hides
    // it.
    if (command.region == kRegionPercent && size != 0) {
        m_host.ShowBubble(SizeLabel(size));
    } else {
        m_host.ShowBubble(L"");
    }
}

} // namespace

// Answers null when allocation fails.
IndexStrip* CreateSizeStrip(StripHost& host) { return new (std::nothrow) SizeStrip(host); }

} // namespace shell

