// The two phrases from which the UI lock derives its cipher key and
// vector. They are this station's installation setting, chosen when it was
// installed and kept in a file only the station's account can read.
#pragma once

#include <QByteArray>
#include <QString>

struct LockPhrases {
  QByteArray key;  // lockKeyPhrase
  QByteArray iv;   // lockIvPhrase
  bool valid() const { return !key.isEmpty() && !iv.isEmpty(); }
};

// ~/.config/batchline/ui_lock_phrases (the account's configuration folder).
QString defaultLockPhrasesPath();

// Reads "key=..." and "iv=..." lines ('#' starts a comment). Phrases that
// cannot be read come back empty, with one log line naming the file; a
// file others may read is still used, with a warning.
LockPhrases loadLockPhrases(const QString& path);
