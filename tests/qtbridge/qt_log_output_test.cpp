#include "qtbridge/qt_log_output.h"

#include <gtest/gtest.h>

#include <QString>

#include "bridge/log.h"

namespace {

struct Received {
  QtMsgType type;
  int version;
  int line;
  bool noFile;
  bool noFunction;
  QString category;
  QString text;
};
std::vector<Received>* received = nullptr;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  received->push_back({type, context.version, context.line, context.file == nullptr,
                       context.function == nullptr, QString(context.category), text});
}

TEST(QtLogOutput, LinesReachTheInstalledHandlerOnce) {
  std::vector<Received> messages;
  received = &messages;
  const QtMessageHandler previous = qInstallMessageHandler(handler);
  installQtLogOutput();
  BL_LOG(LOG_CRITICAL, "Error: 0x%x. (VND_CMD = 0x%02x)", 2, 0xa2);
  BL_WLOG(LOG_WARNING, L"wide %s", L"text");
  BL_LOG(LOG_DEBUG, "dropped");
  setLogMessageOutput({});
  qInstallMessageHandler(previous);
  received = nullptr;

  ASSERT_EQ(messages.size(), 2u);
  for (const Received& m : messages) {
    EXPECT_EQ(m.type, QtDebugMsg);
    EXPECT_EQ(m.version, 2);
    EXPECT_EQ(m.line, 0);
    EXPECT_TRUE(m.noFile && m.noFunction);
    EXPECT_EQ(m.category, "default");
    EXPECT_TRUE(m.text.endsWith("\n"));
  }
  EXPECT_TRUE(messages[0].text.startsWith("[CRITICAL]"));
  EXPECT_TRUE(messages[0].text.endsWith(") Error: 0x2. (VND_CMD = 0xa2)\n"));
  EXPECT_TRUE(messages[1].text.startsWith("[WARNING]"));
  EXPECT_TRUE(messages[1].text.endsWith(") wide text\n"));
}

}  // namespace
