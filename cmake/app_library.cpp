// The application library is assembled from the area libraries.
