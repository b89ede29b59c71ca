// The six kinds of files the operator chooses for a run.
#pragma once

#include <QMetaType>
#include <QVector>

enum FileType : int {
  FT_CFG = 0,
  FT_BIN_NORMAL = 1,
  FT_BIN_GOLDEN = 2,
  FT_ISO = 3,
  FT_IMG = 4,
  FT_PRELOAD = 5,
};

Q_DECLARE_METATYPE(FileType)
Q_DECLARE_METATYPE(QVector<FileType>)

// Registers "FileType" and "QVector<FileType>"; safe to call again.
void registerFileTypeMetaTypes();
