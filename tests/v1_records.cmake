# Reading of the v1 records, against the migrate library.
acme_test(v1_test SOURCES ${PROJECT_SOURCE_DIR}/v1_test.cc LIBS migrate)
