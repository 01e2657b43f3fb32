#include "app/window.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/fl_draw.H>

#include "log/log.h"
#include "sysutil/events.h"

namespace ferrix {
namespace {

// Korean fonts of fonts-nanum in place of the design's 굴림 and HY헤드라인M.
constexpr Fl_Font kLabelFont = FL_FREE_FONT;
constexpr Fl_Font kLabelBoldFont = FL_FREE_FONT + 1;
constexpr Fl_Font kHeadlineFont = FL_FREE_FONT + 2;
constexpr Fl_Fontsize kLabelSize = 13;     // 9.75 points at 96 dpi
constexpr Fl_Fontsize kHeadlineSize = 20;  // 15 points

constexpr int kWidth = 500;
constexpr int kHeight = 300;
constexpr Fl_Color kVersionColour = 0xF5F5F500;  // F5F5F5 as FLTK encodes RGB

void LoadFonts() {
  Fl::set_font(kLabelFont, " NanumGothic");
  Fl::set_font(kLabelBoldFont, "BNanumGothic");
  Fl::set_font(kHeadlineFont, "BNanumSquare");
}

int Px(int twips) {
  return twips / kTwipsPerPixel;
}

struct LabelLayout {
  int left, top, width, height;  // twips
  const char* text;
  Fl_Color colour = FL_BLACK;
  Fl_Align align = FL_ALIGN_LEFT;
  bool bold = false;
  bool visible = true;
};

constexpr char kMessageText[] = "데이터를 업로드 중입니다. 잠시 기다려 주십시오.";
constexpr LabelLayout kMessage{1875, 915, 5325, 255, kMessageText, FL_WHITE, FL_ALIGN_RIGHT};
constexpr LabelLayout kVersion{225, 915, 1275, 255, "", kVersionColour, FL_ALIGN_CENTER};
// The size, time and rate fields and their captions; nothing writes the fields.
constexpr LabelLayout kFields[] = {
    {990, 2250, 525, 255, "용량:"},                                          // LBL(5)
    {1530, 2250, 1815, 255, "", FL_BLACK, FL_ALIGN_CENTER, true},            // lblSize
    {3360, 2250, 315, 255, "KB", FL_BLACK, FL_ALIGN_RIGHT},                  // LBL(4)
    {4365, 2250, 960, 255, "남은 시간:"},                                    // LBL(1)
    {5340, 2250, 750, 255, "", FL_BLACK, FL_ALIGN_CENTER, true},             // lblTimeLeft
    {6105, 2250, 285, 255, "초", FL_BLACK, FL_ALIGN_RIGHT},                  // LBL(3)
    {555, 7350, 525, 255, "속도:", FL_BLACK, FL_ALIGN_LEFT, false, false},   // LBL(0)
    {1095, 7350, 615, 255, "", FL_BLACK, FL_ALIGN_CENTER, true, false},      // lblRate
    {1725, 7350, 525, 255, "KB/s", FL_BLACK, FL_ALIGN_RIGHT, false, false},  // LBL(2)
};

Fl_Box* AddLabel(const LabelLayout& layout) {
  auto* label =
      new Fl_Box(Px(layout.left), Px(layout.top), Px(layout.width), Px(layout.height), layout.text);
  label->box(FL_NO_BOX);
  label->labelfont(layout.bold ? kLabelBoldFont : kLabelFont);
  label->labelsize(kLabelSize);
  label->labelcolor(layout.colour);
  label->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP | layout.align);
  if (!layout.visible) label->hide();
  return label;
}

void ButtonClicked(Fl_Widget* button, void* index) {
  static_cast<frmFerrix*>(button->window())
      ->CMD_Click(static_cast<int16_t>(reinterpret_cast<fl_intptr_t>(index)));
}

void AddButton(int left, int top, const char* caption, int16_t index) {
  auto* button = new Fl_Button(Px(left), Px(top), Px(1950), Px(1095), caption);
  button->box(FL_GTK_UP_BOX);
  button->down_box(FL_GTK_DOWN_BOX);
  button->color(fl_rgb_color(0xE9, 0xEE, 0xF5));
  button->labelfont(kHeadlineFont);
  button->labelsize(kHeadlineSize);
  button->labelcolor(fl_rgb_color(0x1B, 0x3A, 0x66));
  button->visible_focus(0);
  button->callback(ButtonClicked, reinterpret_cast<void*>(static_cast<fl_intptr_t>(index)));
}

void Gradient(int x, int y, int w, int h, Fl_Color top, Fl_Color bottom) {
  for (int row = 0; row < h; ++row) {
    fl_color(fl_color_average(bottom, top, static_cast<float>(row) / static_cast<float>(h - 1)));
    fl_xyline(x, y + row, x + w - 1);
  }
}

// The background picture: a dark title band with the name and an upload sign
// above a light panel for the meter and the buttons.
class Backdrop : public Fl_Widget {
 public:
  Backdrop() : Fl_Widget(0, 0, kWidth, kHeight) {}

  void draw() override {
    Gradient(0, 0, kWidth, 100, fl_rgb_color(0x12, 0x2C, 0x57), fl_rgb_color(0x23, 0x58, 0x9A));
    fl_rectf(0, 100, kWidth, 3, fl_rgb_color(0xF3, 0x92, 0x1E));
    Gradient(0, 103, kWidth, kHeight - 103, fl_rgb_color(0xF4, 0xF7, 0xFB),
             fl_rgb_color(0xD6, 0xDF, 0xEB));
    fl_color(FL_WHITE);
    fl_font(kHeadlineFont, 30);
    fl_draw("Quolmar", 22, 44);
    DrawUploadSign(452, 32);
    fl_color(fl_rgb_color(0xB4, 0xC3, 0xD6));
    fl_rect(46, 116, 408, 58);
  }

 private:
  static void DrawUploadSign(int cx, int cy) {
    fl_color(fl_rgb_color(0x3F, 0x8F, 0xE0));
    fl_pie(cx - 21, cy - 21, 42, 42, 0, 360);
    fl_color(FL_WHITE);
    fl_polygon(cx, cy - 13, cx - 11, cy - 1, cx + 11, cy - 1);
    fl_rectf(cx - 4, cy - 1, 8, 12);
    fl_rectf(cx - 11, cy + 13, 22, 3);
  }
};

class BarMeter : public ProgressMeter {
 public:
  explicit BarMeter(Fl_Progress& bar) : bar_(bar) {}
  void Start(int fullScale) override {
    bar_.show();
    bar_.minimum(0);
    bar_.maximum(static_cast<float>(fullScale));
    bar_.value(0);
  }
  void SetValue(double value) override { bar_.value(static_cast<float>(value)); }

 private:
  Fl_Progress& bar_;
};

// The first line of a box's text: the window's message has room for one.
std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace

frmFerrix::frmFerrix() : Fl_Double_Window(kWidth, kHeight, "Quolmar 데이터 업로드") {
  LoadFonts();
  clear_border();
  new Backdrop();
  lblMessage_ = AddLabel(kMessage);
  lblVersion_ = AddLabel(kVersion);
  PG_ = new Fl_Progress(Px(840), Px(1890), Px(5715), Px(300), " 남은시간: 000초    속도:  000bps");
  PG_->labelfont(kLabelFont);
  PG_->labelsize(12);
  PG_->color(FL_WHITE);
  PG_->selection_color(fl_rgb_color(0x86, 0xB9, 0xEA));
  for (const LabelLayout& field : kFields) AddLabel(field);
  AddButton(675, 2925, "최 소 화", 1);
  AddButton(4875, 2925, "취   소", 0);
  end();
  meter_ = std::make_unique<BarMeter>(*PG_);
  // A close request from the window manager closes like the close button;
  // Escape does nothing, as the design has no cancel key.
  callback([](Fl_Widget* window, void*) {
    if (Fl::event() != FL_SHORTCUT) static_cast<frmFerrix*>(window)->Unload();
  });
}

void frmFerrix::Show(std::function<void()> activated) {
  activated_ = std::move(activated);
  // A box during the run shows in the message instead of waiting for a click.
  SetMessageBoxHandler([this](const std::string&, const std::string& text) {
    lblMessage_->copy_label(FirstLine(text).c_str());
    redraw();
  });
  SetEventPump([] { Fl::check(); });
  show();
  ApplyRegion();
  Fl::add_timeout(
      0.0, [](void* form) { static_cast<frmFerrix*>(form)->activated_(); }, this);
}

void frmFerrix::Unload() {
  SetMessageBoxHandler({});
  hide();
}

void frmFerrix::CMD_Click(int16_t index) {
  if (index == 0) Unload();
  if (index == 1) iconize();
}

void frmFerrix::SetRegion(Region region) {
  region_ = std::move(region);
  ApplyRegion();
}

void frmFerrix::SetVersionCaption(const std::string& caption) {
  lblVersion_->copy_label(caption.c_str());
  redraw();  // the label has no background of its own
}

frmFerrix& FerrixForm() {
  static frmFerrix form;
  return form;
}

int RunWindowEvents() {
  return Fl::run();
}

}  // namespace ferrix
