-- The analytics store: one row per event line the game sends.
--
-- The game posts its queue's lines unchanged (gzip, one JSON object a line)
-- to ClickHouse's own HTTP interface:
--   INSERT INTO pillars.events FORMAT JSONEachRow
-- Each line carries an `event_id` made once when it was queued and sent
-- unchanged on every retry, so a batch that is resent after a lost answer
-- arrives twice; ReplacingMergeTree keeps one row per `event_id` once its
-- parts merge, and `FINAL` gives that answer at once. Rows with one
-- `event_id` share their time and player, so they land in one partition, on
-- one shard, and can merge.
--
-- scripts/analytics-stack applies this file as it stands on one server; with
-- shards it makes `events_local` from it on every server and `events` a
-- Distributed table over them (see that script).

CREATE DATABASE IF NOT EXISTS pillars;

CREATE TABLE IF NOT EXISTS pillars.events
(
    event_id String,
    -- The time as the game wrote it (UTC, ISO 8601 with milliseconds), and
    -- the second it names. The derived columns are aliases, worked out when
    -- read, so that a Distributed table over this one takes the same
    -- inserts (it refuses a table with materialized columns).
    time String,
    event_time DateTime ALIAS parseDateTimeBestEffort(time),
    event String,
    user_id String,
    session UInt32,
    sign_up_method String DEFAULT '',
    -- In an "analytics_events_lost" event: how many events the game had to
    -- drop (its queue rotated away while the collector was out of reach).
    lost UInt64 DEFAULT 0,
    -- The score in a "Player_Has_Reached_at_N" event, else 0.
    reached UInt32 ALIAS toUInt32OrZero(replaceOne(event, 'Player_Has_Reached_at_', ''))
)
ENGINE = ReplacingMergeTree()
PARTITION BY toDate(parseDateTimeBestEffort(time))
ORDER BY (user_id, event_id);
