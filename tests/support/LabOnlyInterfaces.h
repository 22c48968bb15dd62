#pragma once
// Every test executable starts with a network-interface provider that keeps only addresses of the
// lab range 198.18.0.0/15: outside a lab namespace a test that forgets its own provider sees no
// interface at all, so discovery and device commands can never leave through a real interface.

namespace tarvek::testsupport {
void installLabOnlyInterfaces();
}
