#pragma once
// The bar at the top of a pushed page: a back arrow (object name "backButton") that leaves the
// page, and the page title. Pages that need more buttons add them to the returned bar's layout.

#include <QString>

class QWidget;

namespace tarvek {

QWidget* makePageBar(QWidget* page, const QString& title);

} // namespace tarvek
