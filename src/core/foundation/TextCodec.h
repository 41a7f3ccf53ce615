#pragma once
#include <QByteArray>
#include <QString>

// Code page 936 (GBK): the byte form of texts on member cards, in the rights
// file and in text messages.
namespace TextCodec {
// A character that GBK cannot hold becomes "?".
QByteArray toGbk(const QString &text);
// Bytes that are no valid GBK become U+FFFD.
QString fromGbk(const QByteArray &bytes);
}
