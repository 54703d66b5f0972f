// The date strip: one bucket per minute, hour, day, month or year of a list sorted by date, a bar
// per bucket as long as its share of the items, the range's ends written along the strip, and a
// jump to a bucket's first item under the finger.
#include "DateBuckets.h"
#include "DateLabels.h"
#include "IndexStrip.h"
#include "StripFactories.h"
#include "list/GdiObjects.h"
#include "list/SkinPaint.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

namespace shell {

namespace {

constexpr COLORREF kAxisColour = RGB(0xE0, 0xE0, 0xE0);
constexpr COLORREF kEndLabelColour = RGB(0xF0, 0xF0, 0xF0);

// Build turns the source's dates into a DateScale and its end labels; Draw and OnTouch both use
// AreaOf, so a touch maps to the same bucket rows that were drawn.
class DateStrip final : public IndexStrip {
  public:
    explicit DateStrip(StripHost& host) : m_host(host) {}

    void OnTouch(POINT point, bool released) override;
    void Draw(HDC dc, const RECT& strip, const RECT& clip) override;
    bool Build(IndexLabelSource& source) override;
    void Destroy() override { delete this; }
    bool Highlight(RECT*, wchar_t, uint32_t) override { return false; }

  private:
    struct Area {
        int top = 0, bottom = 0; // where the buckets lie
        // The height of one bucket row in pixels, never below 1.
        int pitch = 1;
        // Half the space the rows leave unused, clamped at 0.
        int offset = 0; // the buckets are centred in the area
    };
    Area AreaOf(const RECT& strip) const;
    void EndTouch();

    StripHost& m_host;
    // Empty after a failed Build, and then Draw and OnTouch return at once.
    std::optional<DateScale> m_scale;
    std::pair<std::wstring, std::wstring> m_ends;
    // The bucket the bubble shows, or -1 for none; it keeps repeated moves within one bucket from
    // resending.
    int m_shown = -1;
};

bool DateStrip::Build(IndexLabelSource& source) {
    int first = 0, last = 0;
    m_scale.reset();
    m_shown = -1;
    // Fewer than two items give nothing to index.
    if (!source.Range(kLabelDate, &first, &last) || last - first < 1) return false;
    // Each item's label is read as a UTC FILETIME pointer; the current local bias is passed along
    // with the reader.
    m_scale = BuildDateScale(first, last, [&source](int index) {
        return static_cast<const FILETIME*>(source.Label(index, kLabelDate));
    }, CurrentLocalBias());
    // A scale that was not built, or that has no buckets, is dropped so the strip stays inert.
    if (!m_scale || m_scale->Count() == 0) {
        m_scale.reset();
        return false;
    }
    // The end labels depend only on the scale, so they are made once per Build.
    m_ends = DateEndLabels(*m_scale);
    return true;
}

// Keeps 30B at each end for the end labels. With a 300-pixel area and 7 buckets the pitch is 42,
// the rows use 294 pixels, and the offset is 3.
DateStrip::Area DateStrip::AreaOf(const RECT& strip) const {
    const int b = m_host.Border();
    Area area;
    area.top = strip.top + 30 * b;
    // A strip shorter than both margins gives an empty area rather than an inverted one.
    area.bottom = std::max(area.top, static_cast<int>(strip.bottom) - 30 * b);
    const int count = m_scale ? m_scale->Count() : 0;
    // Without a scale the pitch falls back to four system border heights.
    area.pitch = count ? std::max((area.bottom - area.top) / count, 1) : 4 * GetSystemMetrics(SM_CYBORDER);
    area.offset = std::max((area.bottom - area.top - area.pitch * count) / 2, 0);
    return area;
}

void DateStrip::Draw(HDC dc, const RECT& strip, const RECT& clip) {
    if (!m_scale) return;
    const int b = m_host.Border();
    const Area area = AreaOf(strip);
    const int middle = (strip.left + strip.right) / 2;
    // The axis along the right edge, with a tick at each end of the area.
    FillSolid(dc, {strip.right - b, area.top, strip.right, area.bottom}, kAxisColour);
    FillSolid(dc, {middle, area.top, strip.right, area.top + b}, kAxisColour);
    FillSolid(dc, {middle, area.bottom - b, strip.right, area.bottom}, kAxisColour);

    const COLORREF barColour = m_host.Colours().Colour(barslot::kText);
    // At least 1, so the bar length never divides by zero.
    const int largest = std::max(m_scale->largest, 1);
    for (int i = 0; i < m_scale->Count(); ++i) {
        const DateBucket& bucket = m_scale->buckets[static_cast<size_t>(i)];
        // Empty buckets leave their row blank.
        if (bucket.count == 0) continue;
        const int top = area.top + area.offset + i * area.pitch;
        RECT cell{strip.left + 2 * b, top, strip.right - 2 * b, top + area.pitch};
        if (area.pitch > 2) cell.bottom -= 1; // a hair between neighbouring buckets
        const int room = std::max(static_cast<int>(cell.right - cell.left) - 3 * b, 0);
        // Bar length is proportional to the bucket's share of the largest: with 60 pixels of room,
        // a bucket of 5 against a largest of 20 gets 15.
        const int length = static_cast<int>(std::lround(static_cast<double>(room) * bucket.count / largest));
        // Bars are right-aligned and grow leftwards from 3B inside the cell's right edge, towards
        // the axis side.
        RECT bar{cell.right - 3 * b - length, cell.top, cell.right - 3 * b, cell.bottom}, visible;
        // Only bars that touch the clip rectangle are filled.
        if (IntersectRect(&visible, &bar, &clip)) FillSolid(dc, bar, barColour);
    }

    // The ends, written upwards along the strip.
    LOGFONTW font{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(font), &font);
    // A height of 9B; the escapement of 900 tenths of a degree turns the text 90 degrees, so it
    // runs upwards.
    font.lfHeight = -9 * b;
    font.lfWidth = 0;
    font.lfWeight = FW_BOLD;
    font.lfEscapement = font.lfOrientation = 900;
    UniqueFont rotated(CreateFontIndirectW(&font));
    // Without the rotated font the end labels are skipped; the bars are already drawn.
    if (!rotated) return;
    SelectedObject selected(dc, rotated.Get());
    SetTextColor(dc, kEndLabelColour);
    // The labels are centred on their point, and the previous alignment is restored afterwards.
    const UINT oldAlign = SetTextAlign(dc, TA_BASELINE | TA_CENTER);
    const int x = (strip.left + strip.right) / 2 + 3 * b;
    // The first label is centred in the top margin and the second in the bottom margin.
    ExtTextOutW(dc, x, (strip.top + area.top) / 2, 0, nullptr, m_ends.first.c_str(),
                static_cast<UINT>(m_ends.first.size()), nullptr);
    ExtTextOutW(dc, x, (area.bottom + strip.bottom) / 2, 0, nullptr, m_ends.second.c_str(),
                static_cast<UINT>(m_ends.second.size()), nullptr);
    SetTextAlign(dc, oldAlign);
}

// Resetting `m_shown` makes the next touch show its bubble again, even in the same bucket; the
// list is told with an empty record that the touch ended.
void DateStrip::EndTouch() {
    m_host.ShowBubble(L"");
    m_shown = -1;
    BarRecord record;
    m_host.SendCommand(record, static_cast<uint32_t>(kBarTouchEnded));
}

void DateStrip::OnTouch(POINT point, bool released) {
    if (!m_scale) return;
    // The area is recomputed from the host's current strip rectangle, matching what Draw used.
    const Area area = AreaOf(m_host.StripRect());
    const int top = area.top + area.offset;
    const int bottom = top + area.pitch * m_scale->Count();
    // A release, or a point above or below the bucket rows, ends the touch.
    if (released || point.y < top || point.y >= bottom) {
        EndTouch();
        return;
    }
    // The clamp guards the division against points on the edge of the last row.
    const int index = std::clamp<int>((point.y - top) / area.pitch, 0, m_scale->Count() - 1);
    // Staying in one bucket neither redraws the bubble nor resends the jump.
    if (index == m_shown) return;
    m_shown = index;
    SYSTEMTIME today;
    // Today is read at each new bucket because the weekday labels are measured from it.
    GetLocalTime(&today);
    m_host.ShowBubble(DateBucketLabel(*m_scale, index, today));
    const DateBucket& bucket = m_scale->buckets[static_cast<size_t>(index)];
    // A bucket without an item still shows its bubble but sends no jump.
    if (bucket.first < 0) return;
    BarRecord record;
    record.first = bucket.first;
    m_host.SendCommand(record, kRegionItem);
}

} // namespace

// Answers null when allocation fails, instead of throwing.
IndexStrip* CreateDateStrip(StripHost& host) { return new (std::nothrow) DateStrip(host); }

} // namespace shell
