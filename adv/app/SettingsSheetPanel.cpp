/*
 * Shows the settings sheet as a dialog panel and carries values between the two. Build creates the
 * controls of the current page, FromSheet writes the sheet's working copies into them, and ToSheet
 * reads them back. A command pulls the controls in, lets the sheet act, then redraws from it, so
 * the sheet stays the authority on values and enabled states. Row keys and the three numbers take
 * their own paths, through OnKey, JoystickButtons and NumberToSheet. Ids repeat between pages, so
 * a page change needs Build followed by FromSheet.
 */
#include "adv/app/SettingsSheetPanel.h"

#include "adv/app/DialogPanelPainter.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/KeyState.h"

namespace pmk {

using platform::RECT;

namespace {

// "入力・その他設定"
constexpr char kSheetCaption[] = "\x93\xFC\x97\xCD\x81" "E\x82\xBB\x82\xCC\x91\xBC\x90\xDD\x92\xE8";
// "デフォルト設定に戻す"
constexpr char kDefaults[] = "\x83" "f\x83t\x83H\x83\x8B\x83g\x90\xDD\x92\xE8\x82\xC9\x96\xDF\x82\xB7";
// "キャンセル"
constexpr char kCancel[] = "\x83L\x83\x83\x83\x93\x83Z\x83\x8B";
// "キーボード"
constexpr char kTabKeyboard[] = "\x83L\x81[\x83{\x81[\x83h";
// "マウス・ジョイスティック"
constexpr char kTabMouse[] = "\x83}\x83" "E\x83X\x81" "E\x83W\x83\x87\x83" "C\x83X\x83" "e\x83" "B\x83" "b\x83N";
// "その他"
constexpr char kTabOther[] = "\x82\xBB\x82\xCC\x91\xBC";
// "ウィンドウ"
constexpr char kTabWindow[] = "\x83" "E\x83" "B\x83\x93\x83h\x83" "E";
// "早送り：" and "クイックセーブ：", before the fast-forward key's switches and the other modifier
constexpr char kFastForwardLabel[] = "\x91\x81\x91\x97\x82\xE8\x81\x46";
constexpr char kQuickSaveLabel[] = "\x83\x4E\x83\x43\x83\x62\x83\x4E\x83\x5A\x81\x5B\x83\x75\x81\x46";
// "未読テキストは早送りしない"
constexpr char kNoFastUnread[] = "\x96\xA2\x93\xC7\x83" "e\x83L\x83X\x83g\x82\xCD\x91\x81\x91\x97\x82\xE8\x82\xB5\x82\xC8\x82\xA2";
// "ジョイスティックを使用する"
constexpr char kUseJoystick[] = "\x83W\x83\x87\x83" "C\x83X\x83" "e\x83" "B\x83" "b\x83N\x82\xF0\x8Eg\x97p\x82\xB7\x82\xE9";
// "右クリックでオートプレイを解除する"
constexpr char kRightStopsAuto[] = "\x89" "E\x83N\x83\x8A\x83" "b\x83N\x82\xC5\x83I\x81[\x83g\x83v\x83\x8C\x83" "C\x82\xF0\x89\xF0\x8F\x9C\x82\xB7\x82\xE9";
// "テキスト履歴表示"
constexpr char kWheelHistory[] = "\x83" "e\x83L\x83X\x83g\x97\x9A\x97\xF0\x95\x5C\x8E\xA6";
// "テキスト巻き戻し"
constexpr char kWheelRewind[] = "\x83" "e\x83L\x83X\x83g\x8A\xAA\x82\xAB\x96\xDF\x82\xB5";
// "ホイール↓で次ページを表示（テキストを読み進める）"
constexpr char kWheelDown[] = "\x83z\x83" "C\x81[\x83\x8B\x81\xAB\x82\xC5\x8E\x9F\x83y\x81[\x83W\x82\xF0\x95\x5C\x8E\xA6\x81i\x83" "e\x83L\x83X\x83g\x82\xF0\x93\xC7\x82\xDD\x90i\x82\xDF\x82\xE9\x81j";
// "右クリック"
constexpr char kRightLabel[] = "\x89" "E\x83N\x83\x8A\x83" "b\x83N";
// "ホイールクリック"
constexpr char kWheelLabel[] = "\x83z\x83" "C\x81[\x83\x8B\x83N\x83\x8A\x83" "b\x83N";
// "セーブ時に現在のテキストをコメントとして設定する"
constexpr char kSaveComment[] = "\x83Z\x81[\x83u\x8E\x9E\x82\xC9\x8C\xBB\x8D\xDD\x82\xCC\x83" "e\x83L\x83X\x83g\x82\xF0\x83R\x83\x81\x83\x93\x83g\x82\xC6\x82\xB5\x82\xC4\x90\xDD\x92\xE8\x82\xB7\x82\xE9";
// "テキスト履歴フォントにアンチエイリアスをかける"
constexpr char kAntialias[] = "\x83" "e\x83L\x83X\x83g\x97\x9A\x97\xF0\x83t\x83H\x83\x93\x83g\x82\xC9\x83" "A\x83\x93\x83`\x83G\x83" "C\x83\x8A\x83" "A\x83X\x82\xF0\x82\xA9\x82\xAF\x82\xE9";
// "画面下にマウスカーソル移動でフレームを消去する"
constexpr char kHideFrame[] = "\x89\xE6\x96\xCA\x89\xBA\x82\xC9\x83}\x83" "E\x83X\x83J\x81[\x83\x5C\x83\x8B\x88\xDA\x93\xAE\x82\xC5\x83t\x83\x8C\x81[\x83\x80\x82\xF0\x8F\xC1\x8B\x8E\x82\xB7\x82\xE9";
// "Webページ表示時に確認ダイアログを表示する"
constexpr char kConfirmWeb[] = "Web\x83y\x81[\x83W\x95\x5C\x8E\xA6\x8E\x9E\x82\xC9\x8Am\x94" "F\x83_\x83" "C\x83" "A\x83\x8D\x83O\x82\xF0\x95\x5C\x8E\xA6\x82\xB7\x82\xE9";
// "ムービーを再生する"
constexpr char kPlayMovies[] = "\x83\x80\x81[\x83r\x81[\x82\xF0\x8D\xC4\x90\xB6\x82\xB7\x82\xE9";
// "DirectShowウィンドウを使用する"
constexpr char kDirectShow[] = "DirectShow\x83" "E\x83" "B\x83\x93\x83h\x83" "E\x82\xF0\x8Eg\x97p\x82\xB7\x82\xE9";
// "ポップアップヒントを表示する"
constexpr char kPopupHints[] = "\x83|\x83" "b\x83v\x83" "A\x83" "b\x83v\x83q\x83\x93\x83g\x82\xF0\x95\x5C\x8E\xA6\x82\xB7\x82\xE9";
// "テキスト履歴データのセーブ・ロードを行う"
constexpr char kSaveHistory[] = "\x83" "e\x83L\x83X\x83g\x97\x9A\x97\xF0\x83" "f\x81[\x83^\x82\xCC\x83Z\x81[\x83u\x81" "E\x83\x8D\x81[\x83h\x82\xF0\x8Ds\x82\xA4";
// "ムービー音量"
constexpr char kVolume[] = "\x83\x80\x81[\x83r\x81[\x89\xB9\x97\xCA";
// "ヒント表示までの時間(ms)"
constexpr char kHintDelay[] = "\x83q\x83\x93\x83g\x95\x5C\x8E\xA6\x82\xDC\x82\xC5\x82\xCC\x8E\x9E\x8A\xD4(ms)";
// "テキスト履歴ページ数"
constexpr char kHistoryPages[] = "\x83" "e\x83L\x83X\x83g\x97\x9A\x97\xF0\x83y\x81[\x83W\x90\x94";
// "フルスクリーン時に解像度を変更する"
constexpr char kChangesRes[] = "\x83t\x83\x8B\x83X\x83N\x83\x8A\x81[\x83\x93\x8E\x9E\x82\xC9\x89\xF0\x91\x9C\x93x\x82\xF0\x95\xCF\x8DX\x82\xB7\x82\xE9";
// "フルスクリーン時に最前面ウィンドウに変更する"
constexpr char kTopmost[] = "\x83t\x83\x8B\x83X\x83N\x83\x8A\x81[\x83\x93\x8E\x9E\x82\xC9\x8D\xC5\x91O\x96\xCA\x83" "E\x83" "B\x83\x93\x83h\x83" "E\x82\xC9\x95\xCF\x8DX\x82\xB7\x82\xE9";
// "DirectDrawで解像度を変更する（※次回起動時に反映）"
constexpr char kDirectDrawRes[] = "DirectDraw\x82\xC5\x89\xF0\x91\x9C\x93x\x82\xF0\x95\xCF\x8DX\x82\xB7\x82\xE9\x81i\x81\xA6\x8E\x9F\x89\xF1\x8BN\x93\xAE\x8E\x9E\x82\xC9\x94\xBD\x89" "f\x81j";
// "ウィンドウモードで起動する"
constexpr char kStartWindowed[] = "\x83" "E\x83" "B\x83\x93\x83h\x83" "E\x83\x82\x81[\x83h\x82\xC5\x8BN\x93\xAE\x82\xB7\x82\xE9";
// "ウィンドウ位置を保存する"
constexpr char kSavePosition[] = "\x83" "E\x83" "B\x83\x93\x83h\x83" "E\x88\xCA\x92u\x82\xF0\x95\xDB\x91\xB6\x82\xB7\x82\xE9";
// "画面拡大時以外にも描画方式を変更する"
constexpr char kScalingAlways[] = "\x89\xE6\x96\xCA\x8Ag\x91\xE5\x8E\x9E\x88\xC8\x8AO\x82\xC9\x82\xE0\x95`\x89\xE6\x95\xFB\x8E\xAE\x82\xF0\x95\xCF\x8DX\x82\xB7\x82\xE9";
// "テクスチャは２の累乗サイズで作成する"
constexpr char kPowerOfTwo[] = "\x83" "e\x83N\x83X\x83`\x83\x83\x82\xCD\x82Q\x82\xCC\x97\xDD\x8F\xE6\x83T\x83" "C\x83Y\x82\xC5\x8D\xEC\x90\xAC\x82\xB7\x82\xE9";
// "バイリニアフィルタ補間を行う"
constexpr char kBilinear[] = "\x83o\x83" "C\x83\x8A\x83j\x83" "A\x83t\x83" "B\x83\x8B\x83^\x95\xE2\x8A\xD4\x82\xF0\x8Ds\x82\xA4";
// "VRAM転送時にデバイスコンテキストを経由する"
constexpr char kThroughDc[] = "VRAM\x93]\x91\x97\x8E\x9E\x82\xC9\x83" "f\x83o\x83" "C\x83X\x83R\x83\x93\x83" "e\x83L\x83X\x83g\x82\xF0\x8Co\x97R\x82\xB7\x82\xE9";
// "対象モニタ"
constexpr char kMonitorLabel[] = "\x91\xCE\x8F\xDB\x83\x82\x83j\x83^";
// "ウィンドウがあるモニタ"
constexpr char kWindowMonitor[] = "\x83" "E\x83" "B\x83\x93\x83h\x83" "E\x82\xAA\x82\xA0\x82\xE9\x83\x82\x83j\x83^";
// "画面拡大時の描画方式"
constexpr char kDrawLabel[] = "\x89\xE6\x96\xCA\x8Ag\x91\xE5\x8E\x9E\x82\xCC\x95`\x89\xE6\x95\xFB\x8E\xAE";
// "自動設定"
constexpr char kAuto[] = "\x8E\xA9\x93\xAE\x90\xDD\x92\xE8";
// Indexed by row, so the order must match the keys and pads arrays of the sheet. The literals are
// split where a byte escape is followed by a letter such as E, because a hex escape would
// otherwise swallow it as another digit.
const char* const kRowNames[kSheetRows] = {
    "\x8C\x88\x92\xE8" /* 決定 */,
    "\x83L\x83\x83\x83\x93\x83Z\x83\x8B" /* キャンセル */,
    "\x83I\x81[\x83g\x83v\x83\x8C\x83" "C" /* オートプレイ */,
    "\x83Z\x81[\x83u" /* セーブ */,
    "\x83\x8D\x81[\x83h" /* ロード */,
    "\x83N\x83" "C\x83" "b\x83N\x83Z\x81[\x83u" /* クイックセーブ */,
    "\x83N\x83" "C\x83" "b\x83N\x83\x8D\x81[\x83h" /* クイックロード */,
    "\x83" "E\x83" "B\x83\x93\x83h\x83" "E\x8F\xC1\x8B\x8E" /* ウィンドウ消去 */,
    "\x83V\x83X\x83" "e\x83\x80\x83\x81\x83j\x83\x85\x81[" /* システムメニュー */,
    "\x90\xDD\x92\xE8" /* 設定 */,
    "\x83" "e\x83L\x83X\x83g\x97\x9A\x97\xF0" /* テキスト履歴 */,
    "\x8E\x9F\x82\xCC\x91I\x91\xF0\x8E\x88\x82\xDC\x82\xC5\x83X\x83L\x83" "b\x83v" /* 次の選択肢までスキップ */,
    "\x91O\x82\xCC\x91I\x91\xF0\x8E\x88\x82\xC9\x96\xDF\x82\xE9" /* 前の選択肢に戻る */,
    "\x83^\x83" "C\x83g\x83\x8B\x82\xC9\x96\xDF\x82\xE9" /* タイトルに戻る */};
// The position in this list is the value the sheet stores, so reordering the names would change
// what saved settings mean. The length has to agree with kMouseActionCount and with the sheet's
// own limit of 7.
const char* const kMouseActionNames[] = {
    "\x8A\x84\x82\xE8\x93\x96\x82\xC4\x96\xB3\x82\xB5" /* 割り当て無し */,
    "\x83V\x83X\x83" "e\x83\x80\x83\x81\x83j\x83\x85\x81[" /* システムメニュー */,
    "\x83" "E\x83" "B\x83\x93\x83h\x83" "E\x82\xF0\x8F\xC1\x8B\x8E" /* ウィンドウを消去 */,
    "\x83I\x81[\x83g\x83v\x83\x8C\x83" "C" /* オートプレイ */,
    "\x8E\x9F\x82\xCC\x91I\x91\xF0\x8E\x88\x82\xDC\x82\xC5\x83X\x83L\x83" "b\x83v" /* 次の選択肢までスキップ */,
    "\x83Z\x81[\x83u" /* セーブ */,
    "\x83\x8D\x81[\x83h" /* ロード */};

constexpr int kWidth = 416, kHeight = 470;
// The page frame ends 6 above this, at 430, and page controls have to stay above that; the lowest
// now ends at 426.
constexpr int kButtonsTop = 436;
// Ids for labels and the frame, kept apart from the controls at 1051 to 1118. Lists and numbers
// add the last two digits of their control: list 1074 gets label 3274, edit 1054 gets 3154.
constexpr int kRowLabels = 3000, kNumberLabels = 3100, kListLabels = 3200, kPageFrame = 3300, kModifierLabels = 3301;
constexpr int kTabTop = 2, kTabBottom = 22, kTabMargin = 8;
constexpr int kLastRow = kSheetFirstRow + kSheetRows - 1;
// In the order of WindowPageState's drawMethod; the stored setting is this index plus 1.
constexpr const char* kDrawMethods[] = {kAuto, "DirectDraw", "Direct3D"};
constexpr uint8_t kMouseActionCount = 7;
// These repeat the limits SettingsSheet clamps to; a larger slider range here would offer
// positions the sheet pulls back.
constexpr int kVolumeMax = 256, kHintDelayMax = 300, kHistoryPagesMax = 255;

// True for 1054 to 1056 on the Other page as well, where they are number edits, so callers also
// look at the page.
bool IsRow(int id) { return id >= kSheetFirstRow && id <= kLastRow; }

PanelItem Item(int id, PanelItemKind kind, RECT r, std::string text = {}, int group = 0) {
    PanelItem item;
    item.id = id;
    item.kind = kind;
    item.rect = r;
    item.text = std::move(text);
    item.group = group;
    return item;
}

PanelItem Check(int id, int y, const char* text) { return Item(id, PanelItemKind::CheckBox, {10, y, 410, y + 16}, text); }

// The fourteen rows: the button's name, then the key or joystick button it has.
void AddRows(std::vector<PanelItem>& items) {
    for (int r = 0; r < kSheetRows; ++r) {
        // Rows are 20 apart: the first is at 30, the last at 290 and ending at 308, which leaves
        // the next control free to start at 310.
        const int y = 30 + r * 20;
        items.push_back(Item(kRowLabels + r, PanelItemKind::Text, {10, y + 2, 160, y + 18}, kRowNames[r]));
        // Created empty; FromSheet fills in the key or button name.
        items.push_back(Item(kSheetFirstRow + r, PanelItemKind::Edit, {165, y, 300, y + 18}));
    }
}

// A drop-down list with its label; its entries come with the page's values.
void AddList(std::vector<PanelItem>& items, int id, int x, int y, const char* label) {
    // A label longer than the usual room pushes its list on.
    const int room = std::max(110, DialogTextWidth(label) + 4);
    items.push_back(Item(kListLabels + id % 100, PanelItemKind::Text, {x, y + 3, x + room, y + 19}, label));
    // The width of 90 is a minimum, since SetEntries widens the box once the entries are known.
    items.push_back(Item(id, PanelItemKind::DropList, {x + room, y, x + room + 90, y + 20}));
}

// A slider and the edit that shows its value.
void AddNumber(std::vector<PanelItem>& items, int slider, int edit, int y, const char* label, int maximum,
               int pageSize) {
    items.push_back(Item(kNumberLabels + edit % 100, PanelItemKind::Text, {10, y + 2, 150, y + 18}, label));
    PanelItem track = Item(slider, PanelItemKind::Trackbar, {150, y, 330, y + 20});
    track.maximum = maximum;
    track.pageSize = pageSize;
    // The track goes in just before its edit, and Build counts on that order when it sets the tick
    // frequency.
    items.push_back(std::move(track));
    items.push_back(Item(edit, PanelItemKind::Edit, {335, y, 400, y + 18}));
}

// Entries are drawn 3 pixels in from the box's left edge and must clear its arrow button (as wide
// as the box is high); the box grows to its longest entry, inside the page.
constexpr int kListTextInset = 3;
constexpr int kPageRight = kWidth - 8;

// Replaces a list's entries and choice, and widens its box to suit. An id the panel does not have
// is ignored.
void SetEntries(DialogPanel& p, int id, std::vector<std::string> entries, int selected) {
    PanelItem* item = p.Find(id);
    if (!item) return;
    int longest = 0;
    for (const std::string& entry : entries) longest = std::max(longest, DialogTextWidth(entry));
    // A box from 120 to 210, 20 high, whose longest entry is 100 wide wants 120 + 3 + 100 + 3 +
    // 20, so its right edge moves to 246.
    const int wanted = item->rect.left + kListTextInset + longest + kListTextInset + (item->rect.bottom - item->rect.top);
    // The box grows but does not shrink, and growth stops at 408.
    item->rect.right = std::max<int>(item->rect.right, std::min(wanted, kPageRight));
    item->entries = std::move(entries);
    item->selected = selected;
}
// Gives -1 when the list is missing, which ToSheet turns into entry 0.
int Selected(DialogPanel& p, int id) {
    const PanelItem* item = p.Find(id);
    return item ? item->selected : -1;
}

void SetCheck(DialogPanel& p, int id, bool on) {
    if (PanelItem* item = p.Find(id)) item->checked = on;
}
bool Checked(DialogPanel& p, int id) {
    const PanelItem* item = p.Find(id);
    return item && item->checked;
}
void SetText(DialogPanel& p, int id, std::string text) {
    if (PanelItem* item = p.Find(id)) item->text = std::move(text);
}
// An edit's number; what is not a digit ends it.
int32_t Number(DialogPanel& p, int id) {
    const PanelItem* item = p.Find(id);
    // An empty edit, or one starting with a letter, reads as 0, and 12a as 12. A minus sign is
    // accepted, and the sheet's clamping turns the negative value into 0.
    return item ? static_cast<int32_t>(std::strtol(item->text.c_str(), nullptr, 10)) : 0;
}

}  // namespace

// The panel starts without controls and gets them on Init. Its procedure and key hook both capture
// this, so the object must stay at the same address while the panel can call them. The monitor
// names should be the list given to the sheet's Facts, because the sheet checks the stored index
// against that one.
SettingsSheetPanel::SettingsSheetPanel(SettingsSheet& sheet, std::vector<std::string> monitors)
    : sheet_(sheet),
      monitors_(std::move(monitors)),
      panel_(kSheetCaption, {0, 0, kWidth, kHeight}, {}, [this](DialogPanel&, DialogPanel::Event event, int id) {
          if (event == DialogPanel::Event::Init) {
              Build();
              FromSheet();
          } else if (event == DialogPanel::Event::Close) {
              // Closing the window takes the cancel path, so a previewed movie volume is put back
              // here too.
              OnCommand(kSheetCancel);
          } else if (event == DialogPanel::Event::Command) {
              OnCommand(id);
          } else {
              // Scroll, Change and FocusLost end up here.
              OnNotify(event, id);
          }
      }) {
    panel_.SetKeyHook([this](DialogPanel&, int vk, intptr_t lParam) { return OnKey(vk, lParam); });
}

// Replaces the whole control list with that of the sheet's current page, plus the tabs and bottom
// buttons common to the four pages. The new controls hold no values or enabled states until
// FromSheet runs.
void SettingsSheetPanel::Build() {
    std::vector<PanelItem> items;
    const char* tabs[kSheetPages] = {kTabKeyboard, kTabMouse, kTabOther, kTabWindow};
    // Each tab as wide as its caption; the page's frame meets the chosen one's open bottom.
    items.push_back(Item(kPageFrame, PanelItemKind::Frame, {4, kTabBottom - 1, kWidth - 4, kButtonsTop - 6}));
    for (int i = 0, x = 6; i < kSheetPages; ++i) {
        const int w = DialogTextWidth(tabs[i]) + 2 * kTabMargin;
        // The tab ids follow the order of SheetPage, because OnCommand turns the offset from
        // kSheetFirstTab back into a page. Group 9 keeps the tabs apart from the radio groups 1
        // and 2.
        items.push_back(Item(kSheetFirstTab + i, PanelItemKind::Tab, {x, kTabTop, x + w, kTabBottom}, tabs[i], 9));
        x += w;
    }
    switch (sheet_.Current()) {
    case SheetPage::Keyboard:
        AddRows(items);
        items.push_back(Item(kModifierLabels, PanelItemKind::Text, {10, 316, 60, 330}, kFastForwardLabel));
        items.push_back(Item(1072, PanelItemKind::RadioButton, {64, 314, 124, 330}, "Shift", 1));
        items.push_back(Item(1073, PanelItemKind::RadioButton, {128, 314, 188, 330}, "Ctrl", 1));
        // The other modifier: the one quick save and load go with.
        items.push_back(Item(kModifierLabels + 1, PanelItemKind::Text, {200, 316, 300, 330}, kQuickSaveLabel));
        // Left without text because it depends on the radio buttons: FromSheet shows whichever of
        // Shift and Ctrl is not chosen for fast forward.
        items.push_back(Item(1071, PanelItemKind::Text, {304, 316, 354, 330}));
        items.push_back(Check(1068, 338, kNoFastUnread));
        break;
    case SheetPage::MouseJoystick:
        AddRows(items);
        // 1068 is a different check box on each of three pages: unread text on the keyboard page,
        // the joystick here, and the web page question on the Other page. ToSheet and FromSheet
        // therefore pick its meaning by page.
        items.push_back(Check(1068, 310, kUseJoystick));
        // A row each: an action's name needs more room than half the page gives.
        AddList(items, 1074, 10, 330, kRightLabel);
        AddList(items, 1075, 10, 352, kWheelLabel);
        items.push_back(Check(1069, 374, kRightStopsAuto));
        items.push_back(Item(1072, PanelItemKind::RadioButton, {10, 392, 200, 408}, kWheelHistory, 2));
        items.push_back(Item(1073, PanelItemKind::RadioButton, {210, 392, 400, 408}, kWheelRewind, 2));
        items.push_back(Check(1070, 410, kWheelDown));
        break;
    case SheetPage::Other: {
        // The ids are listed in display order, not by number, and pair with texts by position; a
        // change to one array needs the same change in the other and in the loop count.
        const int checks[] = {1101, 1102, 1103, 1068, 1104, 1105, 1106, 1069};
        const char* texts[] = {kSaveComment, kAntialias, kHideFrame, kConfirmWeb,
                               kPlayMovies, kDirectShow, kPopupHints, kSaveHistory};
        for (int i = 0; i < 8; ++i) items.push_back(Check(checks[i], 30 + i * 20, texts[i]));
        // Page sizes: a fifth of the range, as a trackbar has by default; the history's is 15.
        AddNumber(items, 1051, 1054, 200, kVolume, kVolumeMax, kVolumeMax / 5);
        AddNumber(items, 1052, 1055, 226, kHintDelay, kHintDelayMax, kHintDelayMax / 5);
        // Number labels, sliders and edits line up by id: slider 1053 belongs to edit 1056, always
        // 3 apart, which the scroll and number code uses.
        AddNumber(items, 1053, 1056, 252, kHistoryPages, kHistoryPagesMax, 15);
        // AddNumber pushes label, track and edit, so the second item from the end is the history
        // slider. This has to stay directly after that call.
        items[items.size() - 2].tickFrequency = 15;
        break;
    }
    case SheetPage::Window: {
        const int checks[] = {1110, 1111, 1112, 1117, 1118, 1113, 1114, 1115, 1116};
        const char* texts[] = {kChangesRes,   kTopmost,       kDirectDrawRes, kStartWindowed, kSavePosition,
                               kScalingAlways, kPowerOfTwo,   kBilinear,      kThroughDc};
        // Nine boxes from 30 on, 20 apart, end at 206, just above the first list at 214.
        for (int i = 0; i < 9; ++i) items.push_back(Check(checks[i], 30 + i * 20, texts[i]));
        AddList(items, 1074, 10, 214, kMonitorLabel);
        AddList(items, 1075, 10, 240, kDrawLabel);
        break;
    }
    }
    items.push_back(Item(kSheetDefaultsButton, PanelItemKind::PushButton, {6, kButtonsTop, 146, kButtonsTop + 22},
                         kDefaults));
    items.push_back(Item(kSheetOk, PanelItemKind::PushButton, {250, kButtonsTop, 326, kButtonsTop + 22}, "OK"));
    items.push_back(Item(kSheetCancel, PanelItemKind::PushButton, {334, kButtonsTop, 410, kButtonsTop + 22}, kCancel));
    // The old page's controls go here, so input not yet read by ToSheet is lost at this point.
    panel_.SetItems(std::move(items));
}

// Overwrites the controls with the sheet's values. Callers that want to keep what the user just
// changed have to run ToSheet first.
void SettingsSheetPanel::FromSheet() {
    const SheetPage page = sheet_.Current();
    for (int i = 0; i < kSheetPages; ++i) SetCheck(panel_, kSheetFirstTab + i, static_cast<int>(page) == i);
    // Goes through a copy of the items and looks up the live one by id to change it. Ids from
    // kSheetFirstTab on are skipped and keep the state Build gave them.
    for (const PanelItem& item : std::vector<PanelItem>(panel_.Items())) {
        if (PanelItem* live = panel_.Find(item.id); live && item.id < kSheetFirstTab) {
            live->enabled = sheet_.IsEnabled(page, item.id);
        }
    }
    switch (page) {
    case SheetPage::Keyboard:
    case SheetPage::MouseJoystick:
        // RowText picks key names or joystick buttons by page, so the two pages share this loop.
        for (int r = 0; r < kSheetRows; ++r) SetText(panel_, kSheetFirstRow + r, sheet_.RowText(page, r));
        if (page == SheetPage::Keyboard) {
            SetCheck(panel_, 1072, sheet_.keyboard.fastForwardKey == 0);
            SetText(panel_, 1071, sheet_.keyboard.fastForwardKey == 0 ? "Ctrl" : "Shift");
            SetCheck(panel_, 1073, sheet_.keyboard.fastForwardKey == 1);
            SetCheck(panel_, 1068, sheet_.keyboard.noFastForwardUnread);
        } else {
            const MousePageState& m = sheet_.mouse;
            SetCheck(panel_, 1068, m.useJoystick);
            const std::vector<std::string> actions(std::begin(kMouseActionNames), std::end(kMouseActionNames));
            // The remainder keeps the choice inside the list should the sheet hold a larger
            // number; 7 would select entry 0.
            SetEntries(panel_, 1074, actions, m.rightAction % kMouseActionCount);
            SetEntries(panel_, 1075, actions, m.wheelAction % kMouseActionCount);
            SetCheck(panel_, 1069, m.rightClickStopsAuto);
            SetCheck(panel_, 1072, m.wheelUpAction == 0);
            SetCheck(panel_, 1073, m.wheelUpAction == 1);
            SetCheck(panel_, 1070, m.wheelDownAdvances);
        }
        break;
    case SheetPage::Other: {
        const OtherPageState& o = sheet_.other;
        SetCheck(panel_, 1101, o.saveTextAsComment);
        SetCheck(panel_, 1102, o.historyAntialias);
        SetCheck(panel_, 1103, o.hideFrameAtBottom);
        SetCheck(panel_, 1068, o.confirmWebPage);
        SetCheck(panel_, 1104, o.playMovies);
        SetCheck(panel_, 1105, o.useDirectShowWindow);
        SetCheck(panel_, 1106, o.showPopupHints);
        SetCheck(panel_, 1069, o.saveHistory);
        // The edits 1054, 1055 and 1056; each call also places the matching slider.
        for (int n = 0; n < 3; ++n) NumberFromSheet(1054 + n);
        break;
    }
    case SheetPage::Window: {
        const WindowPageState& w = sheet_.window;
        SetCheck(panel_, 1110, w.changesResolution);
        SetCheck(panel_, 1111, w.topmost);
        SetCheck(panel_, 1112, w.directDrawResolution);
        SetCheck(panel_, 1117, w.startWindowed);
        SetCheck(panel_, 1118, w.savePosition);
        SetCheck(panel_, 1113, w.scalingAlways);
        SetCheck(panel_, 1114, w.powerOfTwo);
        SetCheck(panel_, 1115, w.bilinear);
        SetCheck(panel_, 1116, w.throughDc);
        std::vector<std::string> monitors{kWindowMonitor};
        // With the window's own monitor as entry 0, the n-th device sits at index n, the same
        // number the sheet stores.
        monitors.insert(monitors.end(), monitors_.begin(), monitors_.end());
        // A number beyond the names shown here selects entry 0.
        const bool named = w.monitor >= 1 && w.monitor <= monitors_.size();
        SetEntries(panel_, 1074, std::move(monitors), named ? w.monitor : 0);
        SetEntries(panel_, 1075, std::vector<std::string>(std::begin(kDrawMethods), std::end(kDrawMethods)),
                   w.drawMethod % 3);
        break;
    }
    }
    // Brings the panel to where the sheet moved on after a key was captured. Right after a page
    // change the sheet has no focus, and the panel's is left alone.
    if (sheet_.Focused() != 0) panel_.SetFocus(sheet_.Focused());
}

// Reads the current page's check boxes, radio buttons and lists into the working copies. The rows
// and the three numbers are left out on purpose: they reach the sheet as they are entered, and an
// edit may still show unclamped text. The panel must still hold the controls of the sheet's
// current page.
void SettingsSheetPanel::ToSheet() {
    switch (sheet_.Current()) {
    case SheetPage::Keyboard:
        // Reading one button of the pair is enough; with neither checked the value is 0.
        sheet_.keyboard.fastForwardKey = Checked(panel_, 1073) ? 1 : 0;
        sheet_.keyboard.noFastForwardUnread = Checked(panel_, 1068);
        break;
    case SheetPage::MouseJoystick: {
        MousePageState& m = sheet_.mouse;
        m.useJoystick = Checked(panel_, 1068);
        m.rightClickStopsAuto = Checked(panel_, 1069);
        m.wheelUpAction = Checked(panel_, 1073) ? 1 : 0;
        m.wheelDownAdvances = Checked(panel_, 1070);
        // Without the lower bound, a missing selection of -1 would become 255 in the cast.
        m.rightAction = static_cast<uint8_t>(std::max(0, Selected(panel_, 1074)));
        m.wheelAction = static_cast<uint8_t>(std::max(0, Selected(panel_, 1075)));
        break;
    }
    case SheetPage::Other: {
        OtherPageState& o = sheet_.other;
        o.saveTextAsComment = Checked(panel_, 1101);
        o.historyAntialias = Checked(panel_, 1102);
        o.hideFrameAtBottom = Checked(panel_, 1103);
        o.confirmWebPage = Checked(panel_, 1068);
        o.playMovies = Checked(panel_, 1104);
        o.useDirectShowWindow = Checked(panel_, 1105);
        o.showPopupHints = Checked(panel_, 1106);
        o.saveHistory = Checked(panel_, 1069);
        break;
    }
    case SheetPage::Window: {
        WindowPageState& w = sheet_.window;
        w.changesResolution = Checked(panel_, 1110);
        w.topmost = Checked(panel_, 1111);
        w.directDrawResolution = Checked(panel_, 1112);
        w.startWindowed = Checked(panel_, 1117);
        w.savePosition = Checked(panel_, 1118);
        w.scalingAlways = Checked(panel_, 1113);
        w.powerOfTwo = Checked(panel_, 1114);
        w.bilinear = Checked(panel_, 1115);
        w.throughDc = Checked(panel_, 1116);
        w.monitor = static_cast<uint8_t>(std::max(0, Selected(panel_, 1074)));
        w.drawMethod = static_cast<uint8_t>(std::max(0, Selected(panel_, 1075)));
        break;
    }
    }
}

// Returns the value in slider steps, so the hint delay comes in tens of milliseconds. Any id other
// than 1054 and 1055 gives the history pages, so callers pass just the three edits.
int SettingsSheetPanel::SliderValue(int edit) const {
    const OtherPageState& o = sheet_.other;
    return edit == 1054 ? o.movieVolume : edit == 1055 ? o.hintDelay : o.historyPages;
}

void SettingsSheetPanel::NumberFromSheet(int edit) {
    const int value = SliderValue(edit);
    panel_.SetTrackPosition(edit - 3, value);
    // A hint delay of 50 puts the slider at 50 and writes 500 into the edit.
    SetText(panel_, edit, std::to_string(edit == 1055 ? value * 10 : value));
}

// Takes the value in the edit's unit, which is milliseconds for 1055; the sheet's Type methods do
// the clamping.
void SettingsSheetPanel::NumberToSheet(int edit, int32_t value) {
    switch (edit) {
    case 1054:
        // A changed volume is heard at once.
        if (value != sheet_.other.movieVolume) sheet_.TypeMovieVolume(value);
        break;
    case 1055: sheet_.TypeHintDelayMs(value); break;
    case 1056: sheet_.TypeHistoryPages(value); break;
    default: break;
    }
}

void SettingsSheetPanel::OnCommand(int id) {
    // The sheet moves the focus on after a capture; a click elsewhere moves it here first.
    sheet_.Focus(panel_.Focused());
    // A tab was clicked.
    if (id >= kSheetFirstTab && id < kSheetFirstTab + kSheetPages) {
        // Has to run before Activate: afterwards the sheet's current page no longer matches the
        // controls, and their ids would be read as those of the new page.
        ToSheet();
        sheet_.Activate(static_cast<SheetPage>(id - kSheetFirstTab));
        Build();
        FromSheet();
        return;
    }
    switch (id) {
    case kSheetOk:
        // Picks up the page on display; the other pages shown were read when their tabs were left.
        ToSheet();
        sheet_.Ok();
        panel_.End(1);
        return;
    // The controls are not read, since their values are being dropped.
    case kSheetCancel:
        sheet_.Cancel();
        panel_.End(0);
        return;
    case kSheetDefaultsButton:
        // No ToSheet here, as the reset replaces the page's values anyway, and FromSheet then
        // shows them.
        sheet_.RestoreDefaults();
        FromSheet();
        return;
    default:
        // Reading and writing back refreshes whatever hangs on the clicked control: ticking 1104
        // enables 1105, 1051 and 1054, and choosing Ctrl for fast forward turns the text in 1071
        // to Shift.
        ToSheet();
        FromSheet();
        return;
    }
}

// Handles changes that are not commands. The sliders and number edits are on the Other page, so
// elsewhere a change just needs the lists read.
void SettingsSheetPanel::OnNotify(DialogPanel::Event event, int id) {
    if (sheet_.Current() != SheetPage::Other) {
        if (event == DialogPanel::Event::Change) ToSheet();  // a list's choice
        return;
    }
    switch (event) {
    case DialogPanel::Event::Scroll: {
        // The slider moved: its value taken, its edit rewritten.
        const int edit = id + 3;
        const int position = panel_.TrackPosition(id);
        // The slider counts tens of milliseconds and NumberToSheet expects milliseconds: position
        // 50 goes in as 500 and is stored as 50 again.
        NumberToSheet(edit, edit == 1055 ? position * 10 : position);
        NumberFromSheet(edit);
        break;
    }
    case DialogPanel::Event::Change:
        // Typing clamps the value and moves the slider; the edit keeps what was typed.
        if (id >= 1054 && id <= 1056) {
            // Typing 9999 as the hint delay stores 300 and moves the slider to its end, while the
            // edit still reads 9999. Rewriting the edit at this point would disturb the user in
            // the middle of a number.
            NumberToSheet(id, Number(panel_, id));
            panel_.SetTrackPosition(id - 3, SliderValue(id));
        }
        break;
    case DialogPanel::Event::FocusLost:
        // Leaving the edit replaces the typed text with the stored value, so that 9999 becomes
        // 3000.
        if (id >= 1054 && id <= 1056) NumberFromSheet(id);
        break;
    default: break;
    }
}

// Takes the set of buttons now held, one bit for each, and gives a newly pressed one to the
// focused row. It has to be called with successive readings, releases included, because a press is
// found by comparing with the reading before. Returns true when a row was changed.
bool SettingsSheetPanel::JoystickButtons(uint32_t down) {
    // The first reading just records what is held, so a button already down at that moment is not
    // taken as a press. Later, 0001 followed by 0101 leaves 0100 as fresh.
    const uint32_t fresh = padRead_ ? down & ~padHeld_ : 0;
    // Stored before the checks below, so that a button pressed on another page or off the rows
    // does not count as new once a row gets the focus.
    padHeld_ = down;
    padRead_ = true;
    if (fresh == 0 || sheet_.Current() != SheetPage::MouseJoystick || !IsRow(panel_.Focused())) return false;
    // The lowest fresh bit wins, and others from the same reading are dropped. The loop ends
    // because fresh is not zero here.
    int button = 1;
    while ((fresh & (1u << (button - 1))) == 0) ++button;
    // PadDown works on the sheet's focus, so that is matched to the panel's first; a disabled row
    // stops here. Bit 0100 is button 3 and is passed on as key 6.
    if (!sheet_.Focus(panel_.Focused()) || !sheet_.PadDown(static_cast<uint8_t>(button + 3))) return false;
    FromSheet();
    return true;
}

// Runs ahead of the panel's own key handling; true means the key goes no further. Keys are left to
// the panel unless a row of the keyboard or mouse page has the focus.
bool SettingsSheetPanel::OnKey(int virtualKey, intptr_t lParam) {
    const int focused = panel_.Focused();
    const SheetPage page = sheet_.Current();
    if (!IsRow(focused) || (page != SheetPage::Keyboard && page != SheetPage::MouseJoystick)) return false;
    sheet_.Focus(focused);
    // The sheet is asked first, so Tab, Enter and Escape move about the panel only when it does
    // not take them as an assignment.
    if (sheet_.KeyDown(ScanCodeOfKeyMessage(lParam))) {
        // Shows the new name, clears it from the row that held the key before, and moves the
        // panel's focus along with the sheet's.
        FromSheet();
        return true;
    }
    // The rows are read-only: only the keys that move about the sheet pass.
    return virtualKey != platform::VK_TAB && virtualKey != platform::VK_RETURN && virtualKey != platform::VK_ESCAPE;
}

}  // namespace pmk
