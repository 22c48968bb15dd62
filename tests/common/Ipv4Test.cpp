// Addresses as users type them: the strict form of the system form, the address field's form
// with blanks around its parts, and HOST[:PORT] of the tool, the compare and the hosts file.

#include "common/Ipv4.h"

#include <gtest/gtest.h>

using namespace tarvek;

// Feeds typed addresses to isStrictIpv4 and typedIpv4, then whole HOST[:PORT] texts to
// parseHostPort, with one table for each test. The strict check and the typed form judge the same
// text separately, so a row can fail the first and still yield an address from the second.
TEST(Ipv4, StrictAndTypedForms) {
    struct Case {
        const char* text;
        bool strict;
        const char* typed; // nullptr: refused
    };
    const Case cases[] = {
        {"198.18.0.10", true, "198.18.0.10"},
        {"0.0.0.0", true, "0.0.0.0"},
        {"255.255.255.255", true, "255.255.255.255"},
        {"010.001.000.001", true, "10.1.0.1"},
        {" 10 . 1 .2.3", false, "10.1.2.3"},
        {"  198.18.0.10  ", false, "198.18.0.10"},
        {"192.168.0.300", false, nullptr},
        {"192.168.0.256", false, nullptr},
        {"192.168.0", false, nullptr},
        {"a.b.c.d", false, nullptr},
        {"192..0.1", false, nullptr},
        {"", false, nullptr},
        {"1.2.3.4.5", false, nullptr},
        {"-1.2.3.4", false, nullptr},
        {"+1.2.3.4", false, nullptr},
        {"1.2.3.0004", false, nullptr},
        {"1 2.3.4.5", false, nullptr},
        {"1.2.3.4\n", false, "1.2.3.4"},
        {"１.2.3.4", false, nullptr}, // digits of other scripts are no digits here
    };
    for (const Case& c : cases) {
        // The table holds a full-width digit, which only decoding as UTF-8 turns into one
        // character.
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(isStrictIpv4(text), c.strict) << c.text;
        const std::optional<QString> typed = typedIpv4(text);
        EXPECT_EQ(typed.has_value(), c.typed != nullptr) << c.text;
        // The guard keeps a wrong refusal from dereferencing an empty optional.
        if (typed && c.typed) {
            EXPECT_EQ(*typed, QString::fromLatin1(c.typed)) << c.text;
        }
    }
}

TEST(Ipv4, HostAndPort) {
    using Error = HostPortParse::Error;
    // In rows with an error, host and port are fillers that the loop does not compare.
    struct Case {
        const char* text;
        Error error;
        const char* host;
        int port;
        const char* portText;
    };
    // The port text is everything after the first colon, kept even when parsing fails: 80:81 for a
    // doubled port, 502 for localhost:502.
    const Case cases[] = {
        {"198.18.0.10", Error::none, "198.18.0.10", 502, ""},
        {"198.18.0.10:1502", Error::none, "198.18.0.10", 1502, "1502"},
        {" 198.18.0.10:65535 ", Error::none, "198.18.0.10", 65535, "65535"},
        {"010.0.0.1:1", Error::none, "10.0.0.1", 1, "1"},
        {"127.0.0.1:70000", Error::port, "", 0, "70000"},
        {"127.0.0.1:0", Error::port, "", 0, "0"},
        {"127.0.0.1:", Error::port, "", 0, ""},
        {"127.0.0.1:+80", Error::port, "", 0, "+80"},
        {"127.0.0.1:80:81", Error::port, "", 0, "80:81"},
        {"192.168.0.300", Error::host, "", 0, ""},
        {"198.18.0", Error::host, "", 0, ""},
        {"localhost:502", Error::host, "", 0, "502"},
        {"", Error::host, "", 0, ""},
    };
    for (const Case& c : cases) {
        // 502 is the default for a text without a colon; a colon with nothing after it is a port
        // error instead.
        const HostPortParse r = parseHostPort(QString::fromLatin1(c.text), 502);
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_EQ(r.portText, QString::fromLatin1(c.portText)) << c.text;
        if (c.error == Error::none) {
            EXPECT_EQ(r.value.host, QString::fromLatin1(c.host)) << c.text;
            EXPECT_EQ(r.value.port, c.port) << c.text;
        }
    }
}
