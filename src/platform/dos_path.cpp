// Filled by the DOS path layer.
