// Where the window opens: the first time big enough for the bench's
// bridges, later where the operator left it, always on a screen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTreeView>

#include "mainwindow.h"
#include "ui_fixture.h"
#include "ui_mainwindow.h"
#include "window_place.h"

namespace {

// A window that fits keeps its size and is only shifted inside. At x 3000 with width 400 it would
// end at 3400, past the second screen's edge at 3200, so it moves to 2800. A place that touches
// neither screen is pulled onto the first one, here into its lower right corner: 1280 - 800 = 480
// and 1024 - 600 = 424.
TEST(PlacedOnScreens, KeepsMovesOrShrinksTheWindowOntoAScreen) {
  const QList<QRect> screens{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)};
  struct Case {
    const char* what;
    QRect wanted;
    QRect placed;
  } cases[] = {
      {"inside the first", QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},
      {"inside the second", QRect(1400, 50, 900, 700), QRect(1400, 50, 900, 700)},
      {"over the right edge of the second", QRect(3000, 100, 400, 300), QRect(2800, 100, 400, 300)},
      {"above and left of all", QRect(-500, -400, 600, 500), QRect(0, 0, 600, 500)},
      {"on a screen unplugged since", QRect(6000, 3000, 800, 600), QRect(480, 424, 800, 600)},
      {"taller than its screen", QRect(1300, 0, 800, 1500), QRect(1300, 0, 800, 1080)},
  };
  for (const Case& c : cases) EXPECT_EQ(placedOnScreens(c.wanted, screens), c.placed) << c.what;
  // With no screens to choose from, the wanted place comes back unchanged. In the margin case
  // below, 1280 - 4 - 4 leaves 1272 for the width, and the corner moves to (4, 30).
  EXPECT_EQ(placedOnScreens(QRect(1, 2, 3, 4), {}), QRect(1, 2, 3, 4));
  // With the title bar and borders around it.
  EXPECT_EQ(placedOnScreens(QRect(-500, -400, 2000, 500), screens, QMargins(4, 30, 4, 4)), QRect(4, 30, 1272, 500));
}

class WindowPlaceTest : public WindowTest {
 protected:
  // A cell scrolled out or cut by the viewport's edge counts as not shown. An empty model passes,
  // so the row count has to be checked first.
  bool everyRowShown() {
    QTreeView* view = ui().treeView;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
      for (int column = 0; column < view->model()->columnCount(); ++column) {
        const QRect cell = view->visualRect(view->model()->index(row, column));
        if (!view->viewport()->rect().contains(cell)) return false;
      }
    }
    return true;
  }
};

TEST_F(WindowPlaceTest, FirstStartShowsEveryBridgeAndLaterStartsComeBackWhereTheyWere) {
  std::vector<sim::BridgeConfig> eight;
  for (uint32_t i = 0; i < 8; ++i) eight.push_back(kx5530b("bridge " + std::to_string(i), 80 + i));
  useBridges(eight);
  MainWindow& first = start();
  ASSERT_EQ(ui().treeView->model()->rowCount(), 8);
  EXPECT_TRUE(everyRowShown()) << first.width() << "x" << first.height();
  const QRect screen = first.screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(first.frameGeometry()));

  first.setGeometry(QRect(screen.left() + 40, screen.top() + 50, 660, 530));
  const QRect left = first.geometry();
  // The window is destroyed first, so the second one can know the place only from what was stored.
  window_.reset();
  MainWindow& second = start();
  EXPECT_EQ(second.geometry(), left);
  // Gone before the settings are edited, so that this window cannot store its own place over the
  // test's value.
  window_.reset();

  // Left on a screen that is gone, larger than any: brought onto one.
  {
    // The QSettings destructor writes the value out at the end of this scope, before the third
    // window reads it.
    QSettings file("tests_ui.ini", QSettings::IniFormat);
    file.setValue("Window/Geometry", QRect(screen.right() + 4000, 3000, screen.width() + 900, screen.height() + 50));
  }
  MainWindow& third = start();
  const QRect g = third.frameGeometry();
  EXPECT_TRUE(screen.contains(g)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
  EXPECT_GT(g.width(), screen.width() * 9 / 10);  // as large as the screen allows
  EXPECT_GT(g.height(), screen.height() * 8 / 10);
}

}  // namespace
