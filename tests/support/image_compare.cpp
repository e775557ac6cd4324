#include "tests/support/image_compare.h"

#include <QDir>

namespace quarn::test {

QString SaveTestImage(const QImage& image, const QString& fileName) {
  QDir().mkpath(QStringLiteral(QUARN_TEST_OUTPUT_DIR));
  const QString path = QStringLiteral(QUARN_TEST_OUTPUT_DIR) + QLatin1Char('/') + fileName;
  image.save(path);
  return path;
}

::testing::AssertionResult ImagesEqual(const QImage& actual, const QImage& expected,
                                       const QString& name) {
  if (actual.size() != expected.size()) {
    SaveTestImage(actual, name + QStringLiteral(".actual.png"));
    SaveTestImage(expected, name + QStringLiteral(".expected.png"));
    return ::testing::AssertionFailure()
           << "size " << actual.width() << "x" << actual.height() << " != expected "
           << expected.width() << "x" << expected.height();
  }
  const QImage a = actual.convertToFormat(QImage::Format_RGB32);
  const QImage e = expected.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb pa = a.pixel(x, y) & 0xFFFFFF;
      const QRgb pe = e.pixel(x, y) & 0xFFFFFF;
      if (pa != pe) {
        const QString actualPath = SaveTestImage(a, name + QStringLiteral(".actual.png"));
        SaveTestImage(e, name + QStringLiteral(".expected.png"));
        return ::testing::AssertionFailure()
               << "first difference at (" << x << ", " << y << "): actual #" << std::hex << pa
               << " expected #" << pe << std::dec << "; saved " << actualPath.toStdString();
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace quarn::test
