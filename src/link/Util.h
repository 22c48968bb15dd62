#pragma once
#include <QByteArray>
#include <QString>

namespace tarvek {

// Each byte as two lowercase hex digits followed by one blank ("00 01 ff ").
QString dumpHexToString(const QByteArray& bytes);

} // namespace tarvek
