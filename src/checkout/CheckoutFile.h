#pragma once
// The checkout file: one JSON document ("format": "tarvek-checkout", "version": 1, the
// coupler, the station, the points with their records). Every write replaces the whole file
// atomically (written to a temporary file, flushed, synced, renamed over the old one): a crash,
// a full disk or a lost connection leaves the last complete file.
//
// Reading refuses, with a message that says what is wrong and where:
//  - a file that is not a checkout ("... is not a checkout file"),
//  - a newer version ("... was written by a newer version of TARVEK Configurator (checkout file
//    format 2; this program reads format 1)"),
//  - a cut or hand-edited file ("... is damaged: <where>: <what>").

#include "checkout/Checkout.h"

#include "common/Errors.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace tarvek::checkout {

class CheckoutFileError : public TarvekException {
public:
    using TarvekException::TarvekException;
};

inline const char* const checkoutFormatName = "tarvek-checkout";

nlohmann::ordered_json checkoutToJson(const Checkout& checkout);
// Throws CheckoutFileError; `name` names the file in the messages.
Checkout checkoutFromJson(const QByteArray& bytes, const QString& name);

// Reads a checkout file. Throws CheckoutFileError (also when it cannot be read).
Checkout readCheckoutFile(const QString& path);
// Writes the whole file atomically and syncs it; the error text when it was not written (the
// old file then stays as it was).
std::optional<QString> writeCheckoutFile(const QString& path, const Checkout& checkout);

} // namespace tarvek::checkout
