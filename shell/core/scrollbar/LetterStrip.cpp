// The letters strip: one slot per first letter of a list sorted by name, filler letters where there
// is room, and a jump to a letter's first item under the finger.
#include "IndexStrip.h"
#include "LetterFont.h"
#include "LetterGroups.h"
#include "StripFactories.h"
#include "list/GdiObjects.h"
#include "list/SkinPaint.h"

#include <algorithm>
#include <new>
#include <vector>

namespace shell {

namespace {

// White for letters that have items; grey for filler letters, whose `first` is -1.
constexpr COLORREF kLetterWithItems = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kLetterWithout = RGB(0xB4, 0xB4, 0xB4);

// Build collects the groups; Fit, which both Draw and OnTouch call first, picks a font for the
// strip's height and spreads the groups over the slots. SlotRect maps a slot index to its
// rectangle, and SlotAt does the reverse for touches.
class LetterStrip final : public IndexStrip {
  public:
    explicit LetterStrip(StripHost& host) : m_host(host) {}

    void OnTouch(POINT point, bool released) override;
    void Draw(HDC dc, const RECT& strip, const RECT& clip) override;
    bool Build(IndexLabelSource& source) override;
    void Destroy() override { delete this; }
    bool Highlight(RECT* rect, wchar_t letter, uint32_t region) override;

  private:
    // Fits the font and the slots to the strip's height when it or the groups changed.
    void Fit(const RECT& strip);
    RECT SlotRect(int index) const;
    int SlotAt(int y) const;
    void SetHighlight(int index);
    void EndTouch();

    StripHost& m_host;
    std::vector<LetterSlot> m_groups;
    std::vector<LetterSlot> m_slots;
    bool m_descending = false;
    // The rectangle and group count that Fit last worked for; Fit runs again only when either
    // changes.
    RECT m_fittedFor{};
    // -1 forces the next Fit after a Build.
    int m_fittedGroups = -1;
    UniqueFont m_font;
    // The highlighted slot, or -1; set by touches and by Highlight.
    int m_highlight = -1;
    int m_shown = -1; // the slot the bubble shows
};

bool LetterStrip::Build(IndexLabelSource& source) {
    // The descending flag later decides which way filler letters run.
    m_descending = (source.LabelType() & kLabelDescending) != 0;
    int first = 0, last = 0;
    m_groups.clear();
    // Invalidates the fit, so the next Draw or touch redistributes the new groups.
    m_fittedGroups = -1;
    m_highlight = m_shown = -1;
    if (!source.Range(kLabelLetters, &first, &last) || last - first < 1) return false;
    m_groups = BuildLetterGroups(first, last, [&source](int index) {
        return static_cast<const wchar_t*>(source.Label(index, kLabelLetters));
    });
    // An empty list of groups leaves the strip without letters.
    return !m_groups.empty();
}

void LetterStrip::Fit(const RECT& strip) {
    // Both the rectangle and the group count must match for the cached fit to stand.
    if (EqualRect(&strip, &m_fittedFor) && m_fittedGroups == static_cast<int>(m_groups.size())) return;
    m_fittedFor = strip;
    m_fittedGroups = static_cast<int>(m_groups.size());
    const int height = strip.bottom - strip.top;
    const int b = m_host.Border();
    LOGFONTW base{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(base), &base);
    // A screen DC for measuring; if it cannot be had, the measure simply answers the requested
    // character height.
    HDC screen = GetDC(nullptr);
    auto makeFont = [&base](int characterHeight) {
        LOGFONTW font = base;
        font.lfHeight = -characterHeight;
        font.lfWidth = 0;
        font.lfWeight = FW_SEMIBOLD;
        font.lfQuality = CLEARTYPE_QUALITY;
        return UniqueFont(CreateFontIndirectW(&font));
    };
    // Each trial height creates a font and measures "Q" in it; FitLetterFont may call this several
    // times while it shrinks the font.
    const LetterFontFit fit = FitLetterFont(height, m_fittedGroups, b, [&](int characterHeight) {
        UniqueFont font = makeFont(characterHeight);
        if (!font || !screen) return characterHeight;
        SelectedObject selected(screen, font.Get());
        SIZE size{};
        GetTextExtentPoint32W(screen, L"Q", 1, &size);
        return static_cast<int>(size.cy);
    });
    if (screen) ReleaseDC(nullptr, screen);
    // The font for the final height is kept for drawing.
    m_font = makeFont(fit.fontHeight);
    // A failed font leaves the strip without letters: nothing drawn, nothing sent.
    m_slots = m_font ? DistributeLetters(m_groups, height / std::max(fit.slotHeight, 1), m_descending)
                     : std::vector<LetterSlot>();
    // Slot indices may have changed, so the highlight and the bubble's slot are forgotten.
    m_highlight = m_shown = -1;
}

// Uses the fitted rectangle, so it is valid only after Fit.
RECT LetterStrip::SlotRect(int index) const {
    const RECT& strip = m_fittedFor;
    const int count = static_cast<int>(m_slots.size());
    if (count == 0) return {};
    // Spread evenly in 1/1024 pixel so that the rounding does not pile up at the end.
    const long long pitch = (static_cast<long long>(strip.bottom - strip.top) << 10) / count;
    // With a 100-pixel strip and 3 slots the pitch is 34133/1024, and the edges fall at 0, 33, 66
    // and 100 instead of ending at 99.
    return {strip.left, strip.top + static_cast<LONG>((pitch * index) >> 10), strip.right,
            strip.top + static_cast<LONG>((pitch * (index + 1)) >> 10)};
}

// A linear scan; a point past every slot answers the last slot, and no slots answer -1.
int LetterStrip::SlotAt(int y) const {
    const int count = static_cast<int>(m_slots.size());
    for (int i = 0; i < count; ++i) {
        const RECT slot = SlotRect(i);
        if (y >= slot.top && y < slot.bottom) return i;
    }
    return count ? count - 1 : -1;
}

void LetterStrip::Draw(HDC dc, const RECT& strip, const RECT& clip) {
    Fit(strip);
    if (m_slots.empty()) return;
    SelectedObject font(dc, m_font.Get());
    const SkinTable& colours = m_host.Colours();
    for (int i = 0; i < static_cast<int>(m_slots.size()); ++i) {
        RECT slot = SlotRect(i), visible;
        // Slots outside the clip are not drawn.
        if (!IntersectRect(&visible, &slot, &clip)) continue;
        COLORREF text = m_slots[i].first >= 0 ? kLetterWithItems : kLetterWithout;
        if (i == m_highlight) {
            // The highlighted slot gets the focused skin background and the selected text colour.
            PaintSkinSlot(dc, slot, colours, barslot::kFocused);
            text = colours.Colour(barslot::kSelectedText);
        }
        SetTextColor(dc, text);
        // DT_VCENTER takes effect only with DT_SINGLELINE.
        DrawTextW(dc, &m_slots[i].letter, 1, &slot, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

void LetterStrip::SetHighlight(int index) {
    // An unchanged index costs no repaint.
    if (index == m_highlight) return;
    if (m_highlight >= 0) m_host.InvalidateBar(SlotRect(m_highlight), false);
    m_highlight = index;
    if (index >= 0) m_host.InvalidateBar(SlotRect(index), false);
    // The final call with an empty rectangle and `now` set paints the slots just marked before
    // returning.
    m_host.InvalidateBar({0, 0, 0, 0}, true);
}

// Besides hiding the bubble and the highlight, this repaints the whole strip at once after the
// list has been told.
void LetterStrip::EndTouch() {
    m_host.ShowBubble(L"");
    m_shown = -1;
    SetHighlight(-1);
    BarRecord record;
    m_host.SendCommand(record, static_cast<uint32_t>(kBarTouchEnded));
    m_host.InvalidateBar(m_host.StripRect(), true);
}

void LetterStrip::OnTouch(POINT point, bool released) {
    // A release ends the touch even when there are no slots.
    if (released) {
        EndTouch();
        return;
    }
    Fit(m_host.StripRect());
    if (m_slots.empty()) return;
    BarRecord record;
    // Above or below the strip the list is sent a before or after command on every move, not only
    // once.
    if (point.y < m_fittedFor.top) {
        m_host.SendCommand(record, kRegionBefore);
        return;
    }
    if (point.y >= m_fittedFor.bottom) {
        m_host.SendCommand(record, kRegionAfter);
        return;
    }
    const int slot = SlotAt(point.y);
    // Moving within one slot sends nothing new.
    if (slot < 0 || slot == m_shown) return;
    m_shown = slot;
    SetHighlight(slot);
    // The bubble shows even a filler letter, but fillers have no item to jump to.
    m_host.ShowBubble(std::wstring(1, m_slots[slot].letter));
    if (m_slots[slot].first < 0) return;
    record.first = m_slots[slot].first;
    m_host.SendCommand(record, kRegionItem);
}

// Acts on the first slot with the letter; `rect` is filled even when the highlight is being
// removed. An unknown letter changes nothing and answers false.
bool LetterStrip::Highlight(RECT* rect, wchar_t letter, uint32_t region) {
    for (int i = 0; i < static_cast<int>(m_slots.size()); ++i) {
        if (m_slots[i].letter != letter) continue;
        if (rect) *rect = SlotRect(i);
        SetHighlight(region == kRegionItem ? i : -1);
        return true;
    }
    return false;
}

} // namespace

// Answers null when allocation fails.
IndexStrip* CreateLetterStrip(StripHost& host) { return new (std::nothrow) LetterStrip(host); }

} // namespace shell
