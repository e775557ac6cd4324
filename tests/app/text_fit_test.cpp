// Every text of every page fits its control and keeps clear of its
// neighbours, in each of the window's languages, measured with the
// control's own font and style.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/language/language.h"
#include "app/window/main_window.h"
#include "device/serial/line_link.h"
#include "device/simulation/simulated_box.h"

namespace quarn {
namespace {

// A text as a control draws it: where (in the control), and how much room
// the control gives it.
struct DrawnText {
  QString text;
  QRect place;
  int room;
};

QString Shown(const QString& text) {
  QString shown = text;
  return shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

QRect Aligned(const QWidget& w, Qt::Alignment alignment, int width, const QRect& inside) {
  return QStyle::alignedRect(w.layoutDirection(), alignment, QSize(width, w.fontMetrics().height()),
                             inside);
}

// The drawn texts of one control; none for a control without text.
std::vector<DrawnText> DrawnTexts(const QWidget& w) {
  const QFontMetrics& metrics = w.fontMetrics();
  const auto width = [&metrics](const QString& text) {
    return metrics.horizontalAdvance(Shown(text));
  };
  std::vector<DrawnText> texts;
  if (const auto* label = qobject_cast<const QLabel*>(&w)) {
    if (label->text().isEmpty()) return texts;
    const QRect inside = label->contentsRect().adjusted(label->margin(), 0, -label->margin(), 0);
    const int need = metrics.horizontalAdvance(label->text());
    texts.push_back({label->text(), Aligned(w, label->alignment(), need, inside), inside.width()});
  } else if (const auto* button = qobject_cast<const QAbstractButton*>(&w)) {
    if (button->text().isEmpty()) return texts;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    Qt::Alignment alignment = Qt::AlignCenter;
    if (qobject_cast<const QCheckBox*>(button)) {
      contents = QStyle::SE_CheckBoxContents;
      alignment = Qt::AlignLeft | Qt::AlignVCenter;
    } else if (qobject_cast<const QRadioButton*>(button)) {
      contents = QStyle::SE_RadioButtonContents;
      alignment = Qt::AlignLeft | Qt::AlignVCenter;
    }
    const QRect inside = w.style()->subElementRect(contents, &option, &w);
    const int need = width(button->text());
    texts.push_back({button->text(), Aligned(w, alignment, need, inside), inside.width()});
  } else if (const auto* box = qobject_cast<const QGroupBox*>(&w)) {
    if (box->title().isEmpty()) return texts;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.textAlignment = box->alignment();
    const QRect label =
        w.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &w);
    // The frame's line runs on either side of the title.
    const int need = width(box->title());
    texts.push_back({box->title(), QRect(label.topLeft(), QSize(need, label.height())),
                     w.width() - 2 * label.left()});
  } else if (const auto* combo = qobject_cast<const QComboBox*>(&w)) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const QRect field =
        w.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &w);
    for (int i = 0; i < combo->count(); ++i) {
      const int need = width(combo->itemText(i));
      texts.push_back(
          {combo->itemText(i),
           Aligned(w, Qt::AlignLeft | Qt::AlignVCenter, std::min(need, field.width()), field),
           field.width()});
      texts.back().place.setWidth(need);
    }
  }
  return texts;
}

std::string Name(const QWidget& w, const QString& text) {
  return std::string(w.metaObject()->className()) + " \"" + text.toStdString() + "\"";
}

// A control as the user knows it: by its text, else by its name for a
// screen reader.
std::string Name(const QWidget& w) {
  QString text = w.accessibleName();
  if (const auto* label = qobject_cast<const QLabel*>(&w)) text = label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(&w)) text = button->text();
  if (const auto* box = qobject_cast<const QGroupBox*>(&w)) text = box->title();
  return Name(w, text);
}

// What does not fit on a page: a text wider than its room, one that runs
// out of its control's parent, or one that covers a neighbouring control.
std::vector<std::string> Misfits(const QWidget& page) {
  std::vector<std::string> misfits;
  for (const QWidget* w : page.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&page)) continue;
    for (const DrawnText& drawn : DrawnTexts(*w)) {
      const std::string name = Name(*w, drawn.text);
      if (drawn.place.width() > drawn.room) {
        misfits.push_back(name + " is cut off: it needs " + std::to_string(drawn.place.width()) +
                          " pixels, has " + std::to_string(drawn.room));
      }
      const QWidget* parent = w->parentWidget();
      const QRect inParent = drawn.place.translated(w->pos());
      if (!parent->rect().contains(inParent)) misfits.push_back(name + " runs out of its parent");
      for (const QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other == w || !other->isVisibleTo(&page)) continue;
        // The overview's title lies on a shadow of itself.
        const auto* label = qobject_cast<const QLabel*>(other);
        if (label && label->text() == drawn.text) continue;
        if (inParent.intersects(other->geometry()))
          misfits.push_back(name + " overlaps " + Name(*other));
      }
    }
  }
  return misfits;
}

class TextFit : public ::testing::TestWithParam<Language> {};

TEST_P(TextFit, EveryTextFitsItsControlOnEveryPage) {
  const Translations translations(GetParam());
  ASSERT_TRUE(translations.Complete());
  SimulatedBoxDriver box(SimulatedBoxDriver::ConstantSignal({0, 1023, 512, 341, 682, 7}));
  box.SetConversionMs(0);
  QTemporaryDir dir;
  MainWindow window(dir.filePath(QStringLiteral("QUARN610.INI")), std::make_unique<LineLink>(box),
                    LinkMode::Inline);
  window.show();
  // The tabs side by side within the window, none of them shortened.
  const QTabBar& tabs = *window.tabs()->tabBar();
  EXPECT_EQ(tabs.elideMode(), Qt::ElideNone);
  EXPECT_LE(tabs.sizeHint().width(), window.tabs()->width());
  for (int i = 0; i < tabs.count(); ++i) {
    SCOPED_TRACE(tabs.tabText(i).toStdString());
    EXPECT_LE(tabs.fontMetrics().horizontalAdvance(Shown(tabs.tabText(i))),
              tabs.tabRect(i).width());
  }
  for (int i = 0; i < window.tabs()->count(); ++i) {
    window.tabs()->setCurrentIndex(i);
    const QWidget& page = *window.tabs()->widget(i);
    const std::vector<std::string> misfits = Misfits(page);
    EXPECT_TRUE(misfits.empty()) << "on the page " << window.tabs()->tabText(i).toStdString()
                                 << ":\n  " << [&misfits] {
                                      std::string all;
                                      for (const std::string& m : misfits) all += m + "\n  ";
                                      return all;
                                    }();
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFit, ::testing::Values(Language::German, Language::English),
                         [](const ::testing::TestParamInfo<Language>& info) {
                           return info.param == Language::German ? "German" : "English";
                         });

}  // namespace
}  // namespace quarn
