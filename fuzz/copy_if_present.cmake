# cmake -DSOURCE=... -DDESTINATION=... -P copy_if_present.cmake: copies a file that may not exist.
if(EXISTS ${SOURCE})
  file(COPY_FILE ${SOURCE} ${DESTINATION})
endif()
