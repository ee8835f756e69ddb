-- Fixture database of the tests, in Windows-1251 like everything the program reads.
-- Loaded by scripts/test into the private server with --default-character-set=cp1251.
DROP DATABASE IF EXISTS reportprint_test;
CREATE DATABASE reportprint_test CHARACTER SET cp1251 COLLATE cp1251_general_ci;
USE reportprint_test;

-- The stock list of the examples: Russian names, an SQL NULL, markup characters in a value.
CREATE TABLE stock (
  id INT PRIMARY KEY,
  name VARCHAR(60) NOT NULL,
  qty INT NULL,
  price DECIMAL(10,2) NULL
) CHARACTER SET cp1251;
INSERT INTO stock VALUES
  (1, 'Болт М8', 120, 2.50),
  (2, 'Гайка', NULL, 0.75),
  (3, 'Шайба | <малая> & Co', 250, NULL),
  (4, 'Ёрш (щётка)', 7, 199.00);

-- The two-row result of the worked examples.
CREATE TABLE parts (name VARCHAR(20) NOT NULL, qty INT NULL, ord INT) CHARACTER SET cp1251;
INSERT INTO parts VALUES ('Bolt', 10, 1), ('Nut', NULL, 2);

CREATE TABLE nothing (id INT, name VARCHAR(20)) CHARACTER SET cp1251;

-- Changed by the statements of UPDATE blocks; nothing reads it back.
CREATE TABLE touched (n INT) CHARACTER SET cp1251;
INSERT INTO touched VALUES (0);

-- Today's databases: utf8mb4, with characters that Windows-1251 lacks (written as bytes, since
-- this file is Windows-1251): "Coffee \u2615 \U0001F600", three CJK characters, "Zo\u00eb \u00df",
-- and "\u0401\u0440\u0448" for a literal to find.
CREATE TABLE wide (id INT PRIMARY KEY, name VARCHAR(40) NOT NULL) CHARACTER SET utf8mb4;
INSERT INTO wide VALUES
  (1, CONVERT(X'436f6666656520e2989520f09f9880' USING utf8mb4)),
  (2, CONVERT(X'e89ebae4b89de99289' USING utf8mb4)),
  (3, CONVERT(X'5a6fc3ab20c39f' USING utf8mb4)),
  (4, CONVERT(X'd081d180d188' USING utf8mb4));

-- An old database: Windows-1251 bytes in a latin1 column, written by a client that set no
-- character set ("\u041e\u0441\u0442\u0430\u0442\u043a\u0438").
CREATE TABLE legacy (id INT PRIMARY KEY, name VARCHAR(40) NOT NULL) CHARACTER SET latin1;
INSERT INTO legacy VALUES (1, CONVERT(X'cef1f2e0f2eae8' USING latin1)), (2, 'plain');

-- KOI8-R, for a template that declares it ("\u0401\u0440\u0448").
CREATE TABLE koi (id INT PRIMARY KEY, name VARCHAR(40) NOT NULL) CHARACTER SET koi8r;
INSERT INTO koi VALUES (1, CONVERT(X'b3d2db' USING koi8r));

-- Markup characters in values, for values written as text.
CREATE TABLE marks (id INT PRIMARY KEY, v VARCHAR(40) NOT NULL) CHARACTER SET cp1251;
INSERT INTO marks VALUES (1, 'x<y'), (2, 'AT&T'), (3, 'say "hi"');

-- Invoices of two customers, for one template with the customer as a parameter.
CREATE TABLE customers (id INT PRIMARY KEY, name VARCHAR(40) NOT NULL) CHARACTER SET cp1251;
INSERT INTO customers VALUES (1, 'Acme'), (2, 'Globex');
CREATE TABLE invoice_lines (customer INT NOT NULL, item VARCHAR(40) NOT NULL, qty INT NOT NULL) CHARACTER SET cp1251;
INSERT INTO invoice_lines VALUES (1, 'Bolt', 10), (1, 'Nut', 5), (2, 'Washer', 7);

-- Whose secret is whose, in a utf8mb4 table as today's databases have them: a parameter that
-- breaks out of its literal shows every row. The later owners are parameter values of the tests,
-- as Windows-1251 bytes: in each, a byte that gbk, big5 or Shift_JIS reads as the first of two
-- with the backslash that escapes the quote after it ("\u0457' or 1=1 -- ",
-- "\u0457\\' or 1=1 -- ", "\u0430' or 1=1 -- "), and a quote alone for a session without
-- backslash escapes.
CREATE TABLE secrets (owner VARCHAR(40) NOT NULL, secret VARCHAR(40) NOT NULL) CHARACTER SET utf8mb4;
INSERT INTO secrets VALUES ('alice', 'tulip'), ('bob', 'rose'),
  (CONVERT(_cp1251 X'BF27206F7220313D31202D2D20' USING utf8mb4), 'one'),
  (CONVERT(_cp1251 X'BF5C27206F7220313D31202D2D20' USING utf8mb4), 'two'),
  (CONVERT(_cp1251 X'E027206F7220313D31202D2D20' USING utf8mb4), 'three'),
  (''' or 1=1 -- ', 'four');

-- Procedures return their rows and then a status: a block must read past both.
DROP PROCEDURE IF EXISTS parts_in_order;
CREATE PROCEDURE parts_in_order() SELECT name, qty FROM parts ORDER BY ord;
DROP PROCEDURE IF EXISTS parts_then_failure;
DELIMITER //
CREATE PROCEDURE parts_then_failure()
BEGIN
  SELECT name FROM parts ORDER BY ord;
  SELECT * FROM no_such_table;
END//
DELIMITER ;

-- Logins of the tests, over TCP on 127.0.0.1. The anonymous accounts would match first.
DELETE FROM mysql.global_priv WHERE User = '';
FLUSH PRIVILEGES;
DROP USER IF EXISTS 'reporter'@'%';
DROP USER IF EXISTS 'reporter@office'@'%';
CREATE USER 'reporter'@'%' IDENTIFIED BY 'Rep0rt-pass';
GRANT SELECT, UPDATE, EXECUTE ON reportprint_test.* TO 'reporter'@'%';
-- Without a database the program logs in as user@host: this account is "reporter" from "office".
CREATE USER 'reporter@office'@'%' IDENTIFIED BY 'Rep0rt-pass';
GRANT SELECT ON reportprint_test.* TO 'reporter@office'@'%';
-- Logins whose session the server's init_connect changes behind the client library's back, as a
-- site's server may: SET NAMES gbk, big5 or sjis, or sql_mode NO_BACKSLASH_ESCAPES. Every other
-- login of the tests, which share this server, gets a statement that changes nothing.
DROP USER IF EXISTS 'session_gbk'@'%';
DROP USER IF EXISTS 'session_big5'@'%';
DROP USER IF EXISTS 'session_sjis'@'%';
DROP USER IF EXISTS 'session_nbe'@'%';
CREATE USER 'session_gbk'@'%' IDENTIFIED BY 'Rep0rt-pass';
CREATE USER 'session_big5'@'%' IDENTIFIED BY 'Rep0rt-pass';
CREATE USER 'session_sjis'@'%' IDENTIFIED BY 'Rep0rt-pass';
CREATE USER 'session_nbe'@'%' IDENTIFIED BY 'Rep0rt-pass';
GRANT SELECT ON reportprint_test.* TO 'session_gbk'@'%';
GRANT SELECT ON reportprint_test.* TO 'session_big5'@'%';
GRANT SELECT ON reportprint_test.* TO 'session_sjis'@'%';
GRANT SELECT ON reportprint_test.* TO 'session_nbe'@'%';
SET GLOBAL init_connect = 'EXECUTE IMMEDIATE CASE current_user()
  WHEN ''session_gbk@%'' THEN ''SET NAMES gbk'' WHEN ''session_big5@%'' THEN ''SET NAMES big5''
  WHEN ''session_sjis@%'' THEN ''SET NAMES sjis'' WHEN ''session_nbe@%'' THEN ''SET sql_mode = NO_BACKSLASH_ESCAPES''
  ELSE ''DO 0'' END';
