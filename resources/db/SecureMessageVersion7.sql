/* The secure-message schema step 7, the one the delivery agent needs. */

INSERT INTO SMD_VERSION (GUID_KEY, CREATE_DATE, VERSION) VALUES (7, CURRENT_TIMESTAMP, 7);

COMMIT WORK;
