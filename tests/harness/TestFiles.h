#pragma once
// Small file helpers for tests: whole files as bytes.
#include <QByteArray>
#include <QString>

QByteArray ReadFileBytes(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& bytes);
