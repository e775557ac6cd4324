// Writes the user guide's pictures, or looks for one of them on the screen.
//
//   render_pictures DIR                  writes DIR/<name>.png for every picture
//   render_pictures --qt-german DIR      the same with Qt's own texts in German
//                                        in the German pictures, as the program
//                                        shows them where the system has them
//   render_pictures --on-screen PICTURE SECONDS [BASE]
//                                        waits until the screen shows PICTURE
//                                        somewhere, pixel for pixel; exit 0 when
//                                        it does, 1 when SECONDS pass without it.
//                                        With BASE, only the pixels in which
//                                        PICTURE differs from BASE count (a
//                                        menu over whatever lies below it).
#include <cstdio>
#include <cstring>
#include <vector>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QThread>

#include "components/fonts.h"
#include "tests/docs/page_pictures.h"

namespace {

// The pixels of a picture that must show, as runs within its rows.
struct Run {
  int x;
  int y;
  int length;
};

std::vector<Run> RunsToShow(const QImage& picture, const QImage& base) {
  std::vector<Run> runs;
  for (int y = 0; y < picture.height(); ++y) {
    int x = 0;
    while (x < picture.width()) {
      const auto counts = [&](int at) {
        return base.isNull() || picture.pixel(at, y) != base.pixel(at, y);
      };
      if (!counts(x)) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < picture.width() && counts(x)) ++x;
      runs.push_back({start, y, x - start});
    }
  }
  return runs;
}

bool ShowsAt(const QImage& screen, const QImage& picture, const std::vector<Run>& runs, int left,
             int top) {
  for (const Run& run : runs) {
    const uchar* shown =
        screen.constScanLine(top + run.y) + static_cast<std::ptrdiff_t>(left + run.x) * 4;
    const uchar* wanted = picture.constScanLine(run.y) + static_cast<std::ptrdiff_t>(run.x) * 4;
    if (std::memcmp(shown, wanted, static_cast<std::size_t>(run.length) * 4) != 0) return false;
  }
  return true;
}

bool Shows(const QImage& screen, const QImage& picture, const std::vector<Run>& runs,
           QPoint* where) {
  for (int top = 0; top + picture.height() <= screen.height(); ++top) {
    for (int left = 0; left + picture.width() <= screen.width(); ++left) {
      if (ShowsAt(screen, picture, runs, left, top)) {
        *where = QPoint(left, top);
        return true;
      }
    }
  }
  return false;
}

QImage Load(const QString& path) {
  const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) std::fprintf(stderr, "render_pictures: cannot read %s\n", qPrintable(path));
  return image;
}

int WaitForPictureOnScreen(const QString& path, int seconds, const QString& basePath) {
  const QImage picture = Load(path);
  const QImage base = basePath.isEmpty() ? QImage() : Load(basePath);
  if (picture.isNull() || (!basePath.isEmpty() && base.size() != picture.size())) return 2;
  const std::vector<Run> runs = RunsToShow(picture, base);
  const QDeadlineTimer deadline(seconds * 1000);
  QImage screen;
  do {
    screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
    QPoint where;
    if (Shows(screen, picture, runs, &where)) {
      std::printf("the screen shows %s at %d,%d\n", qPrintable(path), where.x(), where.y());
      return 0;
    }
    QThread::msleep(200);
  } while (!deadline.hasExpired());
  const QString saved = QDir::temp().filePath(QStringLiteral("quarn610-screen.png"));
  screen.save(saved);
  std::fprintf(stderr, "render_pictures: the screen does not show %s; it showed %s\n",
               qPrintable(path), qPrintable(saved));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  quarn::InstallFontSubstitutions();
  const QStringList args = QApplication::arguments().mid(1);
  if ((args.size() == 3 || args.size() == 4) && args[0] == QLatin1String("--on-screen")) {
    return WaitForPictureOnScreen(args[1], args[2].toInt(), args.value(3));
  }
  const bool qtGerman = args.value(0) == QLatin1String("--qt-german");
  const QString dir = args.value(qtGerman ? 1 : 0);
  if (args.size() != (qtGerman ? 2 : 1) || dir.startsWith(QLatin1Char('-'))) {
    std::fputs("usage: render_pictures [--qt-german] DIR | --on-screen PICTURE SECONDS [BASE]\n",
               stderr);
    return 2;
  }
  QDir().mkpath(dir);
  for (const quarn::GuidePicture& picture : quarn::RenderGuidePictures(qtGerman)) {
    const QString path = QDir(dir).filePath(picture.name + QStringLiteral(".png"));
    if (!picture.image.save(path)) {
      std::fprintf(stderr, "render_pictures: cannot write %s\n", qPrintable(path));
      return 1;
    }
    std::printf("%s\n", qPrintable(path));
  }
  return 0;
}
