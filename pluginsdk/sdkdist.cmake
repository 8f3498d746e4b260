# Lays out the SDK as a product of its own: include/morvaneplugin.h and
# lib/libvxpluginsdk.a under DIST (cmake -P, HEADER, LIBRARY and DIST set).
file(COPY ${HEADER} DESTINATION ${DIST}/include)
file(COPY ${LIBRARY} DESTINATION ${DIST}/lib)
