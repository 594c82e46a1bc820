// The unit a precompiled header is built with; it holds nothing of its own.
