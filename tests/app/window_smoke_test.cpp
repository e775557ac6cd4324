#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "form1.h"

TEST(WindowSmoke, BuildsEveryControl) {
  QTemporaryDir dir;
  quarn::TForm1 form(dir.filePath("QUARN610.INI"));
  EXPECT_NE(form.COM1, nullptr);
  EXPECT_NE(form.xydiagram, nullptr);
}
