// Anchors the shared precompiled header of the test programs; it compiles to nothing.
