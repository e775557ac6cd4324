#include <array>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "app/overview/overview_page.h"
#include "app/time_recorder/time_page.h"
#include "app/window/form1.h"
#include "app/xy_recorder/xy_page.h"
#include "components/chart.h"
#include "device/clock.h"
#include "device/line_link.h"
#include "device/simulated_box.h"
#include "tests/support/fake_clock.h"
#include "tests/support/image_compare.h"

namespace quarn {
namespace {

using Readings = std::array<int, 6>;

constexpr std::array<TColor, 6> kCurveColours{0xFFFF00, 0x00FFFF, 0xFFFFFF,
                                              0xFFFFFF, 0x00FFFF, 0xFFFF00};
constexpr int kAllTerminals = 63;
constexpr int kRowOneSecond = 0;
constexpr int kRowTenSeconds = 3;
constexpr int kRow24Hours = 22;
const QString kHeader = QStringLiteral("t/s\tK2/V\tK3/V\tK4/V\tK5/V\tK6/V\tK7/V");

// The window on a simulated box, its time page in front. Time is the fake
// clock's: every reading of it advances it by 1 ms, so the read cycles and the
// run clock's two readings of a tick take a fixed number of milliseconds, and
// a test sets the clock before each tick to choose the sample times. Ticks are
// run by calling the handler; no event loop runs during a run, so no real
// timer interferes.
class TimePage : public ::testing::Test {
 protected:
  void SetUp() override {
    box_.SetConversionMs(0);
    savedLocale_ = QLocale();
    auto link = std::make_unique<LineLink>(box_);
    link_ = link.get();
    form_ = std::make_unique<TForm1>(dir_.filePath(QStringLiteral("QUARN610.INI")), std::move(link),
                                     LinkMode::Inline);
    form_->show();  // opens COM2 on the box
    form_->TabSheet3()->ui().xytimer->stop();
    form_->PageControl1()->setCurrentWidget(form_->TabSheet2());
    form_->TabSheet2()->ui().ytdiagram->FlushPaint();
  }
  void TearDown() override {
    form_.reset();
    QLocale::setDefault(savedLocale_);
  }

  void SetReadings(const Readings& r) { box_.SetSignal(SimulatedBoxDriver::ConstantSignal(r)); }
  void SelectRow(int row) {
    form_->TabSheet2()->ui().timeyt->setCurrentIndex(row);
    form_->TabSheet2()->timeytChange();
  }
  void Start(int row) {
    SelectRow(row);
    ASSERT_EQ(form_->TabSheet2()->ui().YTBUTTON->text(), QStringLiteral("&Start"));
    form_->TabSheet2()->ui().YTBUTTON->click();
    ASSERT_EQ(form_->TabSheet2()->ui().YTBUTTON->text(), QStringLiteral("&Stop"));
  }
  // One tick with the clock standing `offset` ms after where it stood before
  // the run's first tick; a kept sample of a later tick gets that time.
  void TickAt(std::uint32_t offset) {
    if (!haveBase_) {
      base_ = clock_.Peek();
      haveBase_ = true;
    }
    clock_.Set(base_ + offset);
    form_->TabSheet2()->yttimerTimer();
  }
  // A stopped run of `samples` samples 20 ms apart, on the screen; a later
  // run's times count from its own first tick.
  void RecordAndStop(int samples) {
    SetReadings({100, 900, 200, 800, 300, 700});
    Start(kRowTenSeconds);
    for (int n = 0; n < samples; ++n) TickAt(20u * n);
    form_->TabSheet2()->ui().YTBUTTON->click();
    form_->TabSheet2()->ui().ytdiagram->FlushPaint();
    haveBase_ = false;
  }
  bool Running() const {
    return form_->TabSheet2()->ui().YTBUTTON->text() == QStringLiteral("&Stop") &&
           form_->TabSheet2()->ui().yttimer->isActive() &&
           !form_->TabSheet2()->ui().timeyt->isEnabled();
  }
  bool Idle() const {
    return form_->TabSheet2()->ui().YTBUTTON->text() == QStringLiteral("&Start") &&
           !form_->TabSheet2()->ui().yttimer->isActive() &&
           form_->TabSheet2()->ui().timeyt->isEnabled();
  }
  std::vector<TimeRecord> Kept() const {
    return {form_->TabSheet2()->TimeStore(),
            form_->TabSheet2()->TimeStore() + form_->TabSheet2()->TimeStoreCount()};
  }
  QString Export() {
    form_->TabSheet2()->SpeedButton1Click();
    return QGuiApplication::clipboard()->text();
  }

  // The picture a fresh paint of the chart shows with these samples, drawn
  // here straight from the rules: every shown terminal on the common scale in
  // its colour, segment after segment.
  QImage Expected(const std::vector<TimeRecord>& samples, int mask) {
    TDia3& chart = *form_->TabSheet2()->ui().ytdiagram;
    const auto pagePainted = chart.OnPainted;
    chart.OnPainted = [&](ChartCore& c) {
      for (std::size_t k = 1; k < samples.size(); ++k) {
        for (int n = 0; n < 6; ++n) {
          if (!(mask & (1 << n))) continue;
          c.SetColorLine(kCurveColours[n]);
          const TimeRecord& a = samples[k - 1];
          const TimeRecord& b = samples[k];
          c.PlotLine(std::uint32_t(a[7]) / 1000.0, (a[n + 1] - 512) / 511.0 * 10,
                     std::uint32_t(b[7]) / 1000.0, (b[n + 1] - 512) / 511.0 * 10);
        }
      }
    };
    chart.Paint();
    QImage picture = chart.Surface().copy();
    chart.OnPainted = pagePainted;
    chart.Paint();
    return picture;
  }
  QImage Picture() const { return form_->TabSheet2()->ui().ytdiagram->Surface().copy(); }

  QTemporaryDir dir_;
  FakeClock clock_{1000, 1};
  SimulatedBoxDriver box_{SimulatedBoxDriver::ConstantSignal({512, 512, 512, 512, 512, 512})};
  ScopedClock clockInUse_{&clock_};
  LineLink* link_ = nullptr;  // the window's
  QLocale savedLocale_;
  std::unique_ptr<TForm1> form_;
  std::uint32_t base_ = 0;
  bool haveBase_ = false;
};

TEST_F(TimePage, StartTakesTheRowAndWaitsOneIntervalForTheFirstTick) {
  Start(kRowOneSecond);
  EXPECT_TRUE(Running());
  EXPECT_EQ(form_->TabSheet2()->ui().yttimer->interval(), 20);
  EXPECT_EQ(form_->TabSheet2()->RunPoints(), 50);
  EXPECT_EQ(form_->TabSheet2()->RunDuration(), 1000);
  EXPECT_EQ(form_->TabSheet2()->TimeStoreCount(), 0);
  EXPECT_EQ(form_->TabSheet2()->ChannelMask(), kAllTerminals);
  EXPECT_DOUBLE_EQ(form_->TabSheet2()->ui().ytdiagram->Xmax(), 1);
  EXPECT_DOUBLE_EQ(form_->TabSheet2()->ui().ytdiagram->Xdiv(), 0);

  form_->TabSheet2()->ui().YTBUTTON->click();
  EXPECT_TRUE(Idle());
  Start(kRow24Hours);
  EXPECT_EQ(form_->TabSheet2()->ui().yttimer->interval(), 57600);
  EXPECT_DOUBLE_EQ(form_->TabSheet2()->ui().ytdiagram->Xmax(), 86400);
}

TEST_F(TimePage, FirstTickKeepsSampleZeroAndDrawsNothingSecondDrawsEveryShownTerminal) {
  SetReadings({1023, 0, 700, 300, 512, 100});
  Start(kRowTenSeconds);
  form_->TabSheet2()->ui().ytdiagram->FlushPaint();
  const QImage empty = Picture();

  TickAt(0);
  ASSERT_EQ(form_->TabSheet2()->TimeStoreCount(), 1);
  const TimeRecord first = form_->TabSheet2()->TimeStore()[0];
  EXPECT_EQ(first, (TimeRecord{0, 1023, 0, 700, 300, 512, 100, first[7]}));
  EXPECT_LE(first[7], 3);  // the clock starts after the read cycles
  EXPECT_TRUE(test::ImagesEqual(Picture(), empty, "time_first_tick"));

  SetReadings({0, 1023, 300, 700, 100, 512});
  TickAt(20);
  ASSERT_EQ(form_->TabSheet2()->TimeStoreCount(), 2);
  EXPECT_EQ(form_->TabSheet2()->TimeStore()[1], (TimeRecord{0, 0, 1023, 300, 700, 100, 512, 20}));
  const QImage ticked = Picture();
  EXPECT_TRUE(test::ImagesDiffer(ticked, empty, "time_second_tick_drew"));
  EXPECT_TRUE(test::ImagesEqual(ticked, Expected(Kept(), kAllTerminals), "time_second_tick"));
}

TEST_F(TimePage, RunEndedByItsPointCountKeepsExactlyRunPoints) {
  Start(kRowOneSecond);
  for (int n = 0; n < 50; ++n) {
    TickAt(19u * n);  // quicker than the interval: the duration is never reached
    ASSERT_TRUE(Running()) << n;
  }
  EXPECT_EQ(form_->TabSheet2()->TimeStoreCount(), 50);
  const QImage before = Picture();
  const int paints = form_->TabSheet2()->ui().ytdiagram->PaintCount();

  TickAt(19u * 50);
  EXPECT_TRUE(Idle());
  EXPECT_EQ(form_->TabSheet2()->TimeStoreCount(), 50);
  // The completing tick repaints nothing: the curves stay as drawn.
  EXPECT_EQ(form_->TabSheet2()->ui().ytdiagram->PaintCount(), paints);
  EXPECT_FALSE(form_->TabSheet2()->ui().ytdiagram->IsDirty());
  EXPECT_TRUE(test::ImagesEqual(Picture(), before, "time_points_end"));
  EXPECT_TRUE(test::ImagesEqual(Picture(), Expected(Kept(), kAllTerminals), "time_points_all"));
}

TEST_F(TimePage, RunEndedByItsDurationKeepsNothingOfTheEndingTick) {
  // Across the clock's wrap-around.
  clock_.Set(0xFFFFFF00u);
  SetReadings({600, 600, 600, 600, 600, 600});
  Start(kRowOneSecond);
  const TimeRecord untouched{7, 7, 7, 7, 7, 7, 7, 7};
  for (int k = 0; k < kTimeStoreRecords; ++k) form_->TabSheet2()->TimeStore()[k] = untouched;

  TickAt(0);
  TickAt(500);
  TickAt(998);  // its fresh clock reading is 999: kept
  ASSERT_EQ(form_->TabSheet2()->TimeStoreCount(), 3);
  EXPECT_EQ(form_->TabSheet2()->TimeStore()[1][7], 500);
  EXPECT_EQ(form_->TabSheet2()->TimeStore()[2][7], 998);
  ASSERT_TRUE(Running());

  const QImage before = Picture();
  SetReadings({1, 2, 3, 4, 5, 6});
  // The time read for the sample is 999, below the duration, but the fresh
  // reading after it is 1000: the run is over and the tick keeps nothing.
  TickAt(999);
  EXPECT_TRUE(Idle());
  EXPECT_EQ(form_->TabSheet2()->TimeStoreCount(), 3);
  EXPECT_EQ(form_->TabSheet2()->TimeStore()[3], untouched);
  EXPECT_TRUE(test::ImagesEqual(Picture(), before, "time_duration_end"));
}

TEST_F(TimePage, TwentyFourHourRunFillsTheStoreExactly) {
  Start(kRow24Hours);
  for (std::uint32_t n = 0; n < kTimeStoreRecords; ++n) {
    TickAt(n * 57599u);  // a little early: the point count ends the run
    ASSERT_TRUE(Running()) << n;
  }
  EXPECT_EQ(form_->TabSheet2()->TimeStoreCount(), kTimeStoreRecords);
  EXPECT_EQ(form_->TabSheet2()->TimeStore()[kTimeStoreRecords - 1][7], 1499 * 57599);

  TickAt(1500u * 57599u);
  EXPECT_TRUE(Idle());
  EXPECT_EQ(form_->TabSheet2()->TimeStoreCount(), kTimeStoreRecords);
  // A stray tick after the end writes nothing either (AddressSanitizer
  // watches the end of the store).
  TickAt(1501u * 57600u);
  EXPECT_EQ(form_->TabSheet2()->TimeStoreCount(), kTimeStoreRecords);

  const QStringList lines = Export().split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), kTimeStoreRecords + 1);
  EXPECT_TRUE(lines.last().startsWith(QStringLiteral("86340,901\t")));
}

TEST_F(TimePage, StopKeepsTheSamplesAndRepaintsThem) {
  Start(kRowTenSeconds);
  for (std::uint32_t n = 0; n < 5; ++n) TickAt(n * 20);
  form_->TabSheet2()->ui().YTBUTTON->click();
  EXPECT_TRUE(Idle());
  EXPECT_EQ(form_->TabSheet2()->TimeStoreCount(), 5);
  EXPECT_TRUE(form_->TabSheet2()->ui().ytdiagram->IsDirty());
  form_->TabSheet2()->ui().ytdiagram->FlushPaint();
  EXPECT_TRUE(test::ImagesEqual(Picture(), Expected(Kept(), kAllTerminals), "time_stopped"));
}

TEST_F(TimePage, StartClearsTheOldCurvesAndTheExport) {
  RecordAndStop(4);

  Start(kRowTenSeconds);
  EXPECT_EQ(Export(), kHeader);
  form_->TabSheet2()->ui().ytdiagram->FlushPaint();
  EXPECT_TRUE(test::ImagesEqual(Picture(), Expected({}, kAllTerminals), "time_restart"));
}

// A pending repaint runs before a tick draws: drawn first, the segment would
// land on the stale picture (here the previous run's curves).
TEST_F(TimePage, PendingRepaintRunsBeforeTheTickDraws) {
  RecordAndStop(4);

  SetReadings({900, 100, 800, 200, 700, 300});
  Start(kRowTenSeconds);  // the chart is now only marked for a repaint
  TickAt(0);
  ASSERT_TRUE(form_->TabSheet2()->ui().ytdiagram->IsDirty());
  const int paints = form_->TabSheet2()->ui().ytdiagram->PaintCount();
  TickAt(20);
  EXPECT_FALSE(form_->TabSheet2()->ui().ytdiagram->IsDirty());
  EXPECT_EQ(form_->TabSheet2()->ui().ytdiagram->PaintCount(), paints + 1);
  EXPECT_TRUE(test::ImagesEqual(Picture(), Expected(Kept(), kAllTerminals), "time_flush"));
}

TEST_F(TimePage, CheckBoxesChooseTheCurvesAtTheRepaint) {
  SetReadings({100, 900, 200, 800, 300, 700});
  Start(kRowTenSeconds);
  TickAt(0);
  SetReadings({200, 800, 300, 700, 400, 600});
  TickAt(20);
  SetReadings({300, 700, 400, 600, 500, 500});
  TickAt(40);

  form_->TabSheet2()->ui().CH2->setChecked(false);
  EXPECT_EQ(form_->TabSheet2()->ChannelMask(), kAllTerminals & ~2);
  EXPECT_TRUE(form_->TabSheet2()->ui().ytdiagram->IsDirty());
  form_->TabSheet2()->ui().ytdiagram->FlushPaint();
  EXPECT_TRUE(test::ImagesEqual(Picture(), Expected(Kept(), kAllTerminals & ~2), "time_untick"));

  // Further segments of an unticked terminal are not drawn either.
  TickAt(60);
  EXPECT_TRUE(test::ImagesEqual(Picture(), Expected(Kept(), kAllTerminals & ~2), "time_untick2"));

  // Ticking it again brings back the whole curve: every sample holds it.
  form_->TabSheet2()->ui().CH2->setChecked(true);
  form_->TabSheet2()->ui().ytdiagram->FlushPaint();
  EXPECT_TRUE(test::ImagesEqual(Picture(), Expected(Kept(), kAllTerminals), "time_retick"));

  for (QCheckBox* box :
       {form_->TabSheet2()->ui().CH1, form_->TabSheet2()->ui().CH3, form_->TabSheet2()->ui().CH4,
        form_->TabSheet2()->ui().CH5, form_->TabSheet2()->ui().CH6})
    box->setChecked(false);
  EXPECT_EQ(form_->TabSheet2()->ChannelMask(), 2);
  // The export holds all six terminals whatever the boxes say.
  EXPECT_EQ(Export().split(QStringLiteral("\r\n")).value(1),
            QStringLiteral("0\t-4,03\t 8,80\t-6,11\t 5,64\t 2,93\t 1,84"));
}

TEST_F(TimePage, AnotherDurationWhileIdleRedrawsTheKeptRunOnTheNewAxis) {
  SetReadings({100, 900, 200, 800, 300, 700});
  Start(kRowOneSecond);
  TickAt(0);
  SetReadings({900, 100, 800, 200, 700, 300});
  TickAt(400);
  form_->TabSheet2()->ui().YTBUTTON->click();
  form_->TabSheet2()->ui().ytdiagram->FlushPaint();

  const int paints = form_->TabSheet2()->ui().ytdiagram->PaintCount();
  SelectRow(kRowOneSecond);  // the item already chosen: nothing happens
  EXPECT_EQ(form_->TabSheet2()->ui().ytdiagram->PaintCount(), paints);

  SelectRow(5);  // 30 s, grid step 2: two changed writes, two paints
  EXPECT_EQ(form_->TabSheet2()->ui().ytdiagram->PaintCount(), paints + 2);
  EXPECT_FALSE(form_->TabSheet2()->ui().ytdiagram->IsDirty());
  EXPECT_DOUBLE_EQ(form_->TabSheet2()->ui().ytdiagram->Xmax(), 30);
  EXPECT_DOUBLE_EQ(form_->TabSheet2()->ui().ytdiagram->Xdiv(), 2);
  EXPECT_TRUE(test::ImagesEqual(Picture(), Expected(Kept(), kAllTerminals), "time_new_axis"));
}

TEST_F(TimePage, RecordingGoesOnWhileAnotherPageIsShown) {
  Start(kRowTenSeconds);
  TickAt(0);
  form_->PageControl1()->setCurrentWidget(form_->TabSheet1());
  for (std::uint32_t n = 1; n < 6; ++n) TickAt(n * 20);
  EXPECT_TRUE(Running());
  EXPECT_EQ(form_->TabSheet2()->TimeStoreCount(), 6);

  form_->PageControl1()->setCurrentWidget(form_->TabSheet2());
  form_->TabSheet2()->ui().ytdiagram->FlushPaint();
  EXPECT_TRUE(test::ImagesEqual(Picture(), Expected(Kept(), kAllTerminals), "time_back"));
}

TEST_F(TimePage, StartWithNoPortOpenStillRecords) {
  link_->Close();
  ASSERT_FALSE(form_->Link().PortIsOpen());
  Start(kRowTenSeconds);
  TickAt(0);
  TickAt(20);
  EXPECT_EQ(form_->TabSheet2()->TimeStoreCount(), 2);
  EXPECT_TRUE(test::ImagesEqual(Picture(), Expected(Kept(), kAllTerminals), "time_no_port"));
}

TEST_F(TimePage, ExportDuringARunIsAPrefixOfALaterOne) {
  EXPECT_EQ(Export(), kHeader);  // before any run

  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  Start(kRowTenSeconds);
  for (std::uint32_t n = 0; n < 3; ++n) {
    SetReadings({int(n), 512, 1023, 0, 511, 513});
    TickAt(n * 20);
  }
  const QString early = Export();
  EXPECT_EQ(early.split(QStringLiteral("\r\n")).size(), 4);
  for (std::uint32_t n = 3; n < 7; ++n) TickAt(n * 20);
  form_->TabSheet2()->ui().YTBUTTON->click();
  const QString later = Export();

  EXPECT_TRUE(later.startsWith(early + QStringLiteral("\r\n")));
  EXPECT_EQ(later.split(QStringLiteral("\r\n")).size(), 8);
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(Export(), later);
  // Exporting changes nothing of the run.
  EXPECT_EQ(form_->TabSheet2()->TimeStoreCount(), 7);
}

}  // namespace
}  // namespace quarn
