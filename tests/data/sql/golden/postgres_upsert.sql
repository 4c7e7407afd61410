WITH upsert AS (UPDATE "Orders" SET "name"='O''Brien, Pat',"amount"=1234.5,"created"=(to_timestamp('15/03/2021'||' +00','DD/MM/YYYY TZH') AT TIME ZONE 'UTC') WHERE "id"='1' RETURNING *)
INSERT INTO "Orders" ("id","name","amount","created") SELECT 1,'O''Brien, Pat',1234.5,(to_timestamp('15/03/2021'||' +00','DD/MM/YYYY TZH') AT TIME ZONE 'UTC') WHERE NOT EXISTS (SELECT * FROM upsert);
WITH upsert AS (UPDATE "Orders" SET "name"=E'back\\\\slash ]] `q`',"amount"=-7,"created"=(to_timestamp('01/12/1999'||' +00','DD/MM/YYYY TZH') AT TIME ZONE 'UTC') WHERE "id"='2' RETURNING *)
INSERT INTO "Orders" ("id","name","amount","created") SELECT 2,E'back\\\\slash ]] `q`',-7,(to_timestamp('01/12/1999'||' +00','DD/MM/YYYY TZH') AT TIME ZONE 'UTC') WHERE NOT EXISTS (SELECT * FROM upsert);
WITH upsert AS (UPDATE "Orders" SET "name"=null,"amount"=null,"created"=null WHERE "id"='3' RETURNING *)
INSERT INTO "Orders" ("id","name","amount","created") SELECT 3,null,null,null WHERE NOT EXISTS (SELECT * FROM upsert);
