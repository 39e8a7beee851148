// The pictures reach the program as Qt resources attached to this library (see CMakeLists.txt);
// a static library still needs one translation unit of its own.
