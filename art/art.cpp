// Resources are attached to this library.
