# make install PREFIX=DIR: the programs in DIR/bin, the resources in DIR/share/lumi. The programs
# find their resources at run time as ../share/lumi beside themselves, so the tree can be moved.
install(TARGETS lumi lumi-server lumi-crossword RUNTIME DESTINATION bin)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION share/lumi)
