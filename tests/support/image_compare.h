#pragma once

#include <gtest/gtest.h>
#include <QImage>
#include <QString>

namespace quarn::test {

// Compares two images exactly. On a difference, names the first differing
// pixel and saves both images under the test output directory as
// <name>.actual.png and <name>.expected.png.
::testing::AssertionResult ImagesEqual(const QImage& actual, const QImage& expected,
                                       const QString& name);

// Writes an image to the test output directory; returns its path.
QString SaveTestImage(const QImage& image, const QString& fileName);

}  // namespace quarn::test
